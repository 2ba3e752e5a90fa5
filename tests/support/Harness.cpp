#include "Harness.h"

#include <chrono>
#include <random>
#include <thread>

#include "engine/fsm/Globals.h"
#include "engine/input/Input.h"
#include "engine/json/JsonSettings.h"
#include "engine/net/Multiplayer.h"
#include "engine/store/DataFolders.h"
#include "engine/widgets/Clipboard.h"
#include "engine/widgets/InputDispatcher.h"
#include "engine/widgets/Localization.h"
#include "scene/SceneController.h"
#include "screens/NewPlayerMenuController.h"
#include "storage/IOController.h"
#include "ui/MenuControl.h"
#include "webservice/WebserviceController.h"

namespace testing_support {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("vantor-test-" + std::to_string(rd()));
        std::error_code ec;
        // False means that the name is taken or that creation failed; either way another random
        // name is tried, and only after 100 failures does the constructor throw.
        if (std::filesystem::create_directory(p, ec)) {
            _path = p;
            return;
        }
    }
    throw std::runtime_error("can't make a temporary folder");
}

TempDir::~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

void ResetStaticState() {
    engine::Input::Reset();
    // The graphs' globals and the clipboard hooks live for the process.
    engine::fsm::Globals::Reset();
    engine::Clipboard::SetSource({});
    engine::Clipboard::SetRelay({});
    engine::Clipboard::Reset();
    engine::InputDispatcher::Reset();
    engine::Localization::Reset();
    engine::net::Multiplayer::Reset();
    engine::ResetDefaultJsonSettings();
    IOController::Reset();
    SceneController::ResetStatics();
    MenuControl::Reset();
    WebserviceController::Reset();
    // A registration in flight, kept across scenes by the registration screen.
    NewPlayerMenuController::Validating = false;
}

void EngineTest::SetUp() {
    ResetStaticState();
    _temp = std::make_unique<TempDir>();
    engine::DataFolders::SetOverride(_temp->Path());
    engine::Random::Seed(12345);
    _engine = std::make_unique<engine::Engine>();
}

void EngineTest::TearDown() {
    // The engine goes first, so that whatever its destruction still writes to the statics is
    // cleared by the reset, and the data folder still exists while it shuts down.
    _engine.reset();
    ResetStaticState();
    engine::DataFolders::SetOverride(std::nullopt);
    _temp.reset();
}

void EngineTest::LoadScene(const std::function<void()>& build, const std::string& name) {
    engine::Scenes::Register(name, build);
    engine::Scenes::Load(name);
}

void EngineTest::Step(int frames, float dt) {
    for (int i = 0; i < frames; ++i) _engine->Step(dt);
}

void EngineTest::Drag(engine::Vector2 from, engine::Vector2 to) {
    engine::Input::MoveMouse(from);
    engine::Input::PressMouse();
    Step();
    engine::Input::MoveMouse(to);
    Step();
    engine::Input::ReleaseMouse();
    Step();
}

bool EngineTest::RunUntil(const std::function<bool()>& done, float maxGameSeconds, float dt) {
    double end = engine::Time::GameTime() + maxGameSeconds;
    // The condition is checked before the time limit and before any step, so one that already
    // holds costs no frame, and one met by the last frame still counts.
    while (!done()) {
        if (engine::Time::GameTime() >= end) return false;
        _engine->Step(dt);
    }
    return true;
}

bool EngineTest::RunUntilReal(const std::function<bool()>& done, double maxRealSeconds, float dt) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        _engine->Step(dt);
        // Leaves time for the other threads or processes being waited on, rather than spinning
        // through frames.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
