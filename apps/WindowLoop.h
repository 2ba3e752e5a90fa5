#pragma once
// The game played frame by frame, in a window or drawn offscreen, with a scenario when there is
// one.
#include <string>

namespace apps {

struct PlayOptions {
    bool headless = false;
    bool skipIntro = false;
    double seconds = -1;  // of real time; negative: no limit
    long frames = -1;     // negative: no limit
    std::string script;
    std::string screenshots;
    int width = 1280, height = 720;
};

// Whether a window can be opened here (a display is set and SDL is not told to draw nowhere).
bool DisplayPresent();

// Plays until the game quits, the window closes, a limit is reached or a stop signal comes.
// Returns the exit status: 0, 1 for a failed or unfinished scenario or nothing to draw on, or the
// usage error for a scenario file that can't be read.
int Play(const PlayOptions& options);

}  // namespace apps
