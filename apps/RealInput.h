#pragma once
// Real input for a scenario played in a window on an X display: xdotool makes the X server send
// key and pointer events (through its test extension), which reach the game through its window
// just as a player's do. Each command runs as a child process while the frames go on.
#include <sys/types.h>

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace apps {

class RealInputCommand {
public:
    RealInputCommand() = default;
    ~RealInputCommand();  // a command still running is stopped
    RealInputCommand(const RealInputCommand&) = delete;
    RealInputCommand& operator=(const RealInputCommand&) = delete;

    // Starts the program with these arguments (no shell); false with a reason when it can't.
    bool Start(const std::vector<std::string>& argv, std::string& error);
    bool Running() const { return _pid > 0; }
    // Whether it has ended since it was started; its exit status and output are then kept.
    bool Ended();
    // Ends it now (a step that timed out).
    void Stop();
    int ExitStatus() const { return _status; }
    const std::string& Output() const { return _output; }

private:
    void Drain();
    pid_t _pid = -1;
    int _out = -1;
    int _status = -1;
    std::string _output;
};

// The xdotool words for a step `x VERB ARGS...` (see Scenario.h), with points already in the
// window's pixels. Throws std::invalid_argument for a verb it does not know.
std::vector<std::string> XdoToolWords(const std::string& window, const std::string& verb,
                                      const std::vector<engine::Vector2>& points,
                                      const std::vector<std::string>& keys,
                                      const std::string& text);

}  // namespace apps
