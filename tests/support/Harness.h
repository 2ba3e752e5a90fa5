#pragma once
// The test harness: a fresh engine with a temporary data folder, a scene built from a lambda,
// frames stepped at a fixed delta, run-until with a bound, and log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "engine/core/Core.h"

namespace testing_support {

// A temporary folder removed when it goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Every static state of the engine's and the system's facades back to a fresh run's: the
// input, the graphs' globals, the clipboard hooks, the dispatcher, the language tables, the
// multiplayer flags, the JSON defaults, the current player and online flags, the login and scene
// flags, the menu manager and its slots, the web-service client. Every fixture calls it (EngineTest
// before its engine is made and after it is gone), in place of resetting statics one by one.
void ResetStaticState();

class EngineTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 60.0f;

    void SetUp() override;
    void TearDown() override;

    engine::Engine& Engine() { return *_engine; }
    const std::filesystem::path& DataDir() const { return _temp->Path(); }

    // Builds a scene with `build` and loads it under `name`.
    void LoadScene(const std::function<void()>& build, const std::string& name = "TestScene");
    void Step(int frames = 1, float dt = DT);
    // A drag with the mouse's left button: press at `from`, a frame, move to `to`, a frame,
    // release, a frame.
    void Drag(engine::Vector2 from, engine::Vector2 to);
    // Steps frames until `done` holds or `maxGameSeconds` of game time have passed.
    bool RunUntil(const std::function<bool()>& done, float maxGameSeconds = 10.0f, float dt = DT);
    // As RunUntil, for waits on the network or other processes: real time bound, small sleeps.
    bool RunUntilReal(const std::function<bool()>& done, double maxRealSeconds = 10.0,
                      float dt = DT);

    engine::LogCapture logs;

private:
    std::unique_ptr<TempDir> _temp;
    std::unique_ptr<engine::Engine> _engine;
};

}  // namespace testing_support
