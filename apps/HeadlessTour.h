#pragma once
// The headless tour: the account flow gone through with the client's own operations against the
// service the settings point at, each step said on standard output as it happens.

namespace apps {

// Runs the tour for at most `seconds` of real time; true when every step succeeded.
bool RunHeadlessTour(double seconds);

}  // namespace apps
