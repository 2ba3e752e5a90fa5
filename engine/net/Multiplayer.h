#pragma once
// Stand-in for the realtime multiplayer service that the scenes' graphs run matches on. The
// client itself only ever disconnects from it (when the game is forced offline); the stand-in
// keeps the connection state and counts the disconnects so that tests can see them.
namespace engine::net {

class Multiplayer {
public:
    Multiplayer() = delete;

    // What a graph does when it joins a match.
    static void Connect();
    // Leaves the service; harmless when not connected (still counted).
    static void Disconnect();

    static bool Connected();
    static int DisconnectCount();
    // Back to the start-of-run state (tests).
    static void Reset();
};

}  // namespace engine::net
