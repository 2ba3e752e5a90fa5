#include "webservice/ScoreLists.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "engine/core/FloatText.h"
#include "engine/core/Log.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "world/TruncMethods.h"

namespace Webservice {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number text in the form from_chars reads: blanks trimmed, a "+" sign dropped, thousands
// separators taken out of the integer part. None when the text is not a number of the culture.
std::optional<std::string> Normalize(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    std::string out;
    // Only one sign is taken, and only the minus is written, because from_chars accepts no leading
    // plus.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-') out += '-';
        text.remove_prefix(1);
    }
    // The spelling must match exactly, case included; a minus read before stays in front, as in
    // "-Infinity".
    for (std::string_view word : {"Infinity", "NaN"})
        if (text == word) return out + std::string(word);
    std::size_t i = 0, digits = 0;
    // A comma counts only after a digit, and group sizes are not checked: "1,2,34" gives "1234",
    // while ",5" is refused.
    for (; i < text.size() && (IsDigit(text[i]) || (text[i] == ',' && digits > 0)); ++i)
        if (text[i] != ',') out += text[i], ++digits;
    if (i < text.size() && text[i] == '.') {
        out += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i) out += text[i], ++digits;
    }
    // Digits on both sides of the point are counted together, so "5." and ".5" pass and a lone "."
    // does not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Written in lower case whatever the input had, because Parse searches for "e-".
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        std::size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) out += text[i], ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return out;
}

template <class T>
T Parse(std::string_view text) {
    auto normal = Normalize(text);
    if (!normal)
        throw std::invalid_argument(fmt::format("'{}' is not a number", engine::Escaped(text)));
    T value{};
    auto [end, ec] =
        engine::NumberFromChars(normal->data(), normal->data() + normal->size(), value);
    // Out of range saturates (to infinity or zero), as the culture's parser does.
    if (ec == std::errc::result_out_of_range) {
        bool negative = normal->front() == '-';
        bool tiny = normal->find("e-") != std::string::npos;
        T magnitude = tiny ? T(0) : T(INFINITY);
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || end != normal->data() + normal->size())
        throw std::invalid_argument(fmt::format("'{}' is not a number", engine::Escaped(text)));
    return value;
}

}  // namespace

double ParseDouble(std::string_view text) {
    return Parse<double>(text);
}
float ParseFloat(std::string_view text) {
    return Parse<float>(text);
}

std::string FirstCharacters(std::string_view text, std::size_t count) {
    // Bytes of the form 10xxxxxx continue a character and are passed together with its first byte,
    // so the cut falls between characters.
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < count; ++n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return std::string(text.substr(0, i));
}

std::string TimedTestSeconds(std::string_view score) {
    // ParseFloat lets "NaN" and infinities through, including saturated ones, so the check below
    // is what stops them.
    float seconds = ParseFloat(score) / 1000.0f;
    if (!std::isfinite(seconds))
        throw std::invalid_argument(
            fmt::format("'{}' gives no number of seconds", engine::Escaped(score)));
    // Seven significant digits of the float: a coefficient below 10^7 and a power of ten.
    std::string e = fmt::format("{:.6e}", std::fabs(double(seconds)));  // d.dddddde±XX
    // 12345 gives 12.345, printed as "1.234500e+01": the first eight characters make the
    // coefficient 1234500, and the text from index 9 makes the exponent 1.
    std::int64_t coefficient = 0;
    for (char c : e.substr(0, 8))
        if (c != '.') coefficient = coefficient * 10 + (c - '0');
    int exponent = std::stoi(e.substr(9));
    // A decimal holds no more than about 7.9E+28.
    if (exponent > 28 || (exponent == 28 && coefficient >= 7922816))
        throw std::invalid_argument(fmt::format("'{}' is too large", engine::Escaped(score)));
    // The value equals coefficient / 10^places. For 12.345 that is 1234500 with 5 places, trimmed
    // below to 12345 with 3.
    int places = 6 - exponent;
    std::string digits;
    if (places <= 0) {
        digits = std::to_string(coefficient) + std::string(std::size_t(-places), '0');
    } else {
        // A decimal keeps no trailing zeros after the point.
        while (places > 0 && coefficient % 10 == 0) coefficient /= 10, --places;
        // Two places, ties to the even digit; the rounded value keeps its places.
        if (places > 20) {
            // This also bounds the divisor below: at 20 places it is 10^18, which still fits 64
            // bits, as does twice the rest. A zero score does not come here, since trimming takes
            // it to 0 places and it prints as "0".
            coefficient = 0, places = 2;  // far below a hundredth
        } else if (places > 2) {
            std::int64_t divisor = 1;
            for (int k = 2; k < places; ++k) divisor *= 10;
            std::int64_t kept = coefficient / divisor, rest = coefficient % divisor;
            // 12345 with 3 places is split by 10 into 1234 and rest 5, a tie; 1234 is even and
            // stays, giving "12.34".
            if (rest * 2 > divisor || (rest * 2 == divisor && kept % 2 == 1)) ++kept;
            coefficient = kept;
            places = 2;
        }
        digits = std::to_string(coefficient);
        if (places > 0) {
            // Pads so that a digit stands before the point: 5 with 2 places becomes "005" and then
            // "0.05".
            if (digits.size() <= std::size_t(places))
                digits.insert(0, std::size_t(places) + 1 - digits.size(), '0');
            digits.insert(digits.size() - std::size_t(places), ".");
        }
    }
    // The minus is dropped when rounding leaves only zeros, so a score of -1 gives "0.00".
    bool negative = std::signbit(seconds) && digits.find_first_not_of("0.") != std::string::npos;
    return negative ? "-" + digits : digits;
}

}  // namespace Webservice

// --- the two columns -------------------------------------------------------------------------

namespace Webservice {

namespace {

void Append(engine::Label* label, std::string_view line) {
    if (label) label->SetText(label->Text() + std::string(line));
}

void TrimLineFeeds(engine::Label* label) {
    if (!label) return;
    std::string text = label->Text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    label->SetText(std::move(text));
}

// Names at even positions, scores (formatted by `score`) at odd ones; each line is appended as
// it comes, so a score that can't be read leaves the lines before it.
template <class ScoreText>
void Fill(std::string_view answer, engine::Label* namesLabel, engine::Label* scoreLabel,
          ScoreText score) {
    auto items = SplitScoreList(answer);
    if (namesLabel) namesLabel->SetText("");
    if (scoreLabel) scoreLabel->SetText("");
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i % 2 == 0)
            Append(namesLabel, FirstCharacters(items[i], NAME_CHARACTERS) + "\n");
        else
            Append(scoreLabel, score(items[i]));
    }
    TrimLineFeeds(namesLabel);
    TrimLineFeeds(scoreLabel);
    // An empty column would look like a list that failed to come: say that nobody is on it.
    if (namesLabel && namesLabel->Text().empty()) namesLabel->SetKey(std::string(NO_SCORES_KEY));
}

}  // namespace

void FillPlayerScoreColumns(std::string_view answer, engine::Label* namesLabel,
                            engine::Label* scoreLabel) {
    Fill(answer, namesLabel, scoreLabel, [](const std::string& item) {
        return TruncMethods::TruncLargeNum(ParseDouble(item)) + "\n";
    });
}

void FillHighScoreColumns(std::string_view statistic, std::string_view answer,
                          engine::Label* namesLabel, engine::Label* scoreLabel) {
    // Only timed test scores are parsed. Those of other statistics are cut as text, so an item
    // that is no number is shown rather than thrown on.
    if (statistic == TIMED_TEST_STATISTIC) {
        Fill(answer, namesLabel, scoreLabel, [](const std::string& item) {
            // The format is known only at run time, hence fmt::runtime. No line feed is added
            // here, so a translation without one would run the scores together.
            std::string format = engine::Localization::Get(std::string(SECONDS_FORMAT_KEY));
            return fmt::format(fmt::runtime(format), TimedTestSeconds(item));
        });
    } else {
        Fill(answer, namesLabel, scoreLabel, [](const std::string& item) {
            return FirstCharacters(item, HIGH_SCORE_CHARACTERS) + "\n";
        });
    }
}

}  // namespace Webservice
