#pragma once
// Text forms of the request pipeline: the ASCII bytes of a body, the ASCII text of an answer,
// and the secret-free copies of both that the debugging log shows.
#include <string>
#include <string_view>

namespace Webservice {

// The body bytes of a request: each character of the UTF-8 text outside ASCII becomes one "?"
// (a byte that starts no valid sequence counts as one character).
std::string ToAsciiBody(std::string_view utf8);

// The answer text: the body's bytes with each byte above 127 as "?".
std::string AnswerText(std::string_view bytes);

// The text with the string values of the members "Password", "TempPassword" and "SessionToken"
// shown as ***. Anything that is not JSON passes through unchanged apart from such members.
std::string RedactSecrets(std::string_view json);

// How an answer is logged: a session token answered to a login shows as ***.
std::string RedactAnswer(std::string_view functionName, long status, std::string_view text);

}  // namespace Webservice
