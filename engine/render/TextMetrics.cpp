#include "engine/render/TextMetrics.h"

#include <SDL_ttf.h>

#include <cstdlib>
#include <map>
#include <utility>

namespace engine {

std::string FontFile(const std::string& name) {
    const std::string file = name.empty() ? "DejaVuSans.ttf" : name;
    if (file.find('/') != std::string::npos) return file;
    const char* dir = std::getenv("VANTOR_FONT_DIR");
    return std::string(dir && *dir ? dir : "/usr/share/fonts/truetype/dejavu") + "/" + file;
}

namespace {

// The fonts measuring opened, kept for the process (layout checks ask a handful of sizes). It
// holds a reference to the font library of its own, so that a renderer's shutting it down leaves
// these fonts valid, and closes them at exit.
struct MeasuringFonts {
    bool started = TTF_Init() == 0;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts;

    ~MeasuringFonts() {
        if (!started) return;
        for (auto& [key, font] : fonts)
            if (font) TTF_CloseFont(font);
        TTF_Quit();
    }
};

TTF_Font* Font(const std::string& name, int px) {
    static MeasuringFonts kept;
    if (!kept.started) return nullptr;
    auto key = std::make_pair(FontFile(name), px);
    auto it = kept.fonts.find(key);
    if (it != kept.fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(key.first.c_str(), px);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    return kept.fonts[key] = f;
}

}  // namespace

std::optional<TextExtent> MeasureText(const std::string& text, const std::string& font, int px,
                                      int wrapPx) {
    TTF_Font* f = Font(font, px);
    if (!f) return std::nullopt;
    TextExtent e;
    if (text.empty()) return e;
    const bool multi = wrapPx > 0 || text.find('\n') != std::string::npos;
    SDL_Color white{255, 255, 255, 255};
    // Laid out by the same calls the renderer draws with, so breaks and widths agree.
    SDL_Surface* s = multi ? TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white,
                                                            Uint32(wrapPx > 0 ? wrapPx : 0))
                           : TTF_RenderUTF8_Blended(f, text.c_str(), white);
    if (!s) return std::nullopt;
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    const int skip = TTF_FontLineSkip(f);
    e.lines = skip > 0 ? (e.height + skip / 2) / skip : 1;
    if (e.lines < 1) e.lines = 1;
    return e;
}

}  // namespace engine
