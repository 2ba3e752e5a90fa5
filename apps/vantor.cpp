// The Vantor client.
#include <CLI/CLI.hpp>

#include "engine/core/Core.h"
#include "engine/store/DataFolders.h"

namespace {

// Until the real scenes land: a small demo scene that ticks for a few seconds of game time.
class DemoTicker : public engine::Component {
public:
    void OnStart() override { StartRoutine(Tick()); }

private:
    engine::Routine Tick() {
        for (int i = 1; i <= 3; ++i) {
            co_await engine::Seconds(1.0);
            engine::Log::Info(fmt::format("Demo scene: {} s of game time.", i));
        }
        engine::Engine::Current().Quit();
    }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vantor client"};
    std::string dataDir;
    double seconds = 10;
    app.add_option("--data-dir", dataDir, "Keep the data and the preferences in this folder");
    app.add_option("--seconds", seconds, "Stop after this many seconds of real time");
    CLI11_PARSE(app, argc, argv);
    if (!dataDir.empty()) engine::DataFolders::SetOverride(std::filesystem::absolute(dataDir));

    engine::Engine eng;
    engine::Scenes::Register("Demo", [] {
        auto* root = engine::SceneObject::Create("Main Camera");
        root->AddComponent<DemoTicker>();
    });
    engine::Scenes::Load("Demo");
    engine::Log::Info(fmt::format("Data folder: {}", engine::DataFolders::DataDir().string()));
    eng.Run(seconds);
    engine::Log::Info("Client stopped.");
    return 0;
}
