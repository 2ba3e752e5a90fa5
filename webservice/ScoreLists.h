#pragma once
// Reading the score lists the web service answers with (their text form is in
// webservice/models/ScoreListText.h), and the short forms the high score columns show.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webservice/models/ScoreListText.h"

namespace engine {
class Label;
}

namespace Webservice {

// Reads a number as the game's culture does ("." decimal point, "," thousands separators in the
// integer part, optional sign, exponent and surrounding blanks). Throws std::invalid_argument for
// any other text.
double ParseDouble(std::string_view text);
float ParseFloat(std::string_view text);

// The first `count` characters of `text` (whole UTF-8 characters; the text when shorter).
std::string FirstCharacters(std::string_view text, std::size_t count);

// Seconds of a timed test whose score is milliseconds: the score as a float divided by 1000,
// taken to seven significant digits as a decimal, rounded to two places with ties to even, as
// text (12345 gives "12.34", 12000 gives "12", 12305 gives "12.30"). Throws std::invalid_argument
// for a score that is not a finite number.
std::string TimedTestSeconds(std::string_view score);

// The two columns of a ranked list, filled line by line as the answer's items come. A score that
// is not a number throws std::invalid_argument; the lines appended before it stay, untrimmed.
// A list with nobody on it shows NO_SCORES_KEY's text in the names column. A label that is none
// is passed over.
void FillPlayerScoreColumns(std::string_view answer, engine::Label* namesLabel,
                            engine::Label* scoreLabel);
void FillHighScoreColumns(std::string_view statistic, std::string_view answer,
                          engine::Label* namesLabel, engine::Label* scoreLabel);

// The statistic whose scores are milliseconds of a timed test.
inline constexpr std::string_view TIMED_TEST_STATISTIC = "RnDTimedTest";
// The localization key of the seconds line (its text carries its own line feed).
inline constexpr std::string_view SECONDS_FORMAT_KEY = "{0} sec\n";
// What the names column shows for a list with nobody on it.
inline constexpr std::string_view NO_SCORES_KEY = "DatabaseController/No scores yet";
inline constexpr std::size_t NAME_CHARACTERS = 16;
inline constexpr std::size_t HIGH_SCORE_CHARACTERS = 6;

}  // namespace Webservice
