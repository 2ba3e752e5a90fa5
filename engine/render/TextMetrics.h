#pragma once
// How large a text is when the renderer draws it: the same fonts, sizes and line breaking, with
// nothing drawn, so that layouts can be checked against their boxes without a frame.
#include <optional>
#include <string>

namespace engine {

struct TextExtent {
    int width = 0, height = 0;  // pixels
    int lines = 0;
};

// The file of the font a label names: the default font for none, a bare file name in the fonts'
// folder (VANTOR_FONT_DIR, else DejaVu's), a path as it stands.
std::string FontFile(const std::string& name);

// `font` as a label names it (empty: the default font); `px` the font's pixel size; `wrapPx`
// above 0 breaks lines at that width, as a wrapping label does. None when the font can't be
// opened.
std::optional<TextExtent> MeasureText(const std::string& text, const std::string& font, int px,
                                      int wrapPx = 0);

}  // namespace engine
