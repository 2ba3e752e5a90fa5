#pragma once
// What the window needs beyond SDL on desktops where SDL's requests go unanswered.
#include <utility>

struct SDL_Window;

namespace engine {

// Full screen is asked of the window manager; with none (a bare X server) SDL still reports the
// display's size while the window keeps its old one, so the picture lands shifted and cut. There
// the window is moved over the display by hand. True when it had to be.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);

// The size a window asked as width x height gets on a display with room for maxWidth x
// maxHeight: itself when it fits, else the largest of the same shape that does (a window cut off
// by the screen's edge would hide part of the game).
std::pair<int, int> FitWithin(int width, int height, int maxWidth, int maxHeight);

// Whether a new window is made to fit the display's room: on a desktop it is; in a page the
// canvas keeps the size asked and the page scales it to the browser's window.
bool WindowFitsDisplay();

}  // namespace engine
