#pragma once
// What the window needs beyond SDL on desktops where SDL's requests go unanswered.
struct SDL_Window;

namespace engine {

// Full screen is asked of the window manager; with none (a bare X server) SDL still reports the
// display's size while the window keeps its old one, so the picture lands shifted and cut. There
// the window is moved over the display by hand. True when it had to be.
bool CoverDisplayWithoutWindowManager(SDL_Window* window);

}  // namespace engine
