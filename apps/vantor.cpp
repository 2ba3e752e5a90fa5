// The Vantor client. With no service address in the settings it starts the reference service on
// loopback as a child process and stops it when it exits. Until the screens land it runs a
// headless tour of the account flow against the service.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include "engine/core/Core.h"
#include "engine/net/EmbeddedService.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"
#include "webservice/RequestBodies.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

namespace {

std::atomic<bool> g_stopSignal{false};

extern "C" void OnStopSignal(int) { g_stopSignal = true; }

void Say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// One answer of the request routine, kept for the routine that waits on it.
struct Answer {
    bool done = false;
    bool networkFailed = false;
    std::int64_t status = 0;
    std::string text;
};

// Goes through the version check, a guest login, a registration, a login and a high-score list
// with the client's request routine, saying what happens.
class HeadlessTour : public engine::Component {
public:
    bool Succeeded = false;

    void OnStart() override { StartRoutine(Tour()); }

private:
    // Sends through WebserviceController::OpenRequest with a callback for every outcome.
    std::shared_ptr<Answer> Send(const std::string& function, const std::string& body) {
        auto answer = std::make_shared<Answer>();
        auto status = [answer](std::int64_t code, const std::string& text) {
            answer->status = code;
            answer->text = text;
            answer->done = true;
        };
        RequestHandler h;
        h.OK = h.Created = h.BadRequest = h.Forbidden = h.NotFound = h.NotAcceptable = h.Conflict =
            h.InternalServerError = status;
        h.NetworkError = [answer](const std::string& error) {
            answer->networkFailed = true;
            answer->text = error;
            answer->done = true;
        };
        WebserviceController::Instance()->OpenRequest(function, body, h);
        return answer;
    }

    engine::Routine Tour() {
        using namespace Webservice::Models;
        auto a = Send("InsertIpPlatformVersionCheck", "");
        co_await engine::Until([a] { return a->done; });
        if (!Report("Version check", *a, 200)) co_return Finish();

        Vantor::PlayerModel guest;
        guest.Version = WebserviceController::VERSION;
        a = Send("InsertGuestLogin", ToJson(guest));
        co_await engine::Until([a] { return a->done; });
        if (!Report("Guest login (as " + guest.PlayerName + ")", *a, 200)) co_return Finish();

        // A new name each run, so a second run in the same data folder registers afresh.
        std::string name = "Pilot" + std::to_string(engine::Random::Range(1000, 9999));
        std::string password = "tour-" + std::to_string(engine::Random::Range(100000, 999999));
        Vantor::PlayerModel newPlayer(name);
        newPlayer.Password = password;
        newPlayer.Version = WebserviceController::VERSION;
        newPlayer.RegisteredTo = name + "@example.org";
        newPlayer.PreviousEvents = {Enumerations::Event::PlayerNameSelect, Enumerations::Event::PasswordSelect};
        a = Send("InsertDidiredi", ToJson(newPlayer));
        co_await engine::Until([a] { return a->done; });
        if (!Report("Registration of " + name, *a, 200)) co_return Finish();
        auto created = FromJson<Vantor::PlayerModel>(a->text);
        Say("  player id " + created.PlayerId.ToString() + ", " + std::to_string(created.PreviousEvents.size()) +
            " events passed, password sent back: \"" + created.Password + "\"");

        Vantor::PlayerModel login(name);
        login.Password = password;
        login.Version = WebserviceController::VERSION;
        a = Send("ValidatePlayer", ToJson(login));
        co_await engine::Until([a] { return a->done; });
        if (!Report("Login of " + name, *a, 200)) co_return Finish();
        std::string token = a->text;
        while (!token.empty() && token.front() == '"') token.erase(0, 1);
        while (!token.empty() && token.back() == '"') token.pop_back();
        Say("  session token of " + std::to_string(token.size()) + " characters");

        HighScoreModel score;
        score.PlayerName = name;
        score.SessionToken = token;
        score.Statistic = "Asteroids";
        score.Score = std::to_string(engine::Random::Range(100, 5000));
        score.TimeStamp = engine::DateTime::Now().ToGeneralString();
        a = Send("InsertHighscore", ToJson(score));
        co_await engine::Until([a] { return a->done; });
        if (!Report("High score " + score.Score + " in Asteroids", *a, 200)) co_return Finish();

        a = Send("GetHighestScores", Webservice::StringMembersJson({{"Statistic", "Asteroids"}}));
        co_await engine::Until([a] { return a->done; });
        if (!Report("Highest scores in Asteroids", *a, 200)) co_return Finish();
        std::string list = FromJson<std::string>(a->text);
        std::size_t start = 0;
        int rank = 1;
        while (start < list.size()) {
            auto sep = list.find(';', start);
            auto next = sep == std::string::npos ? list.size() : list.find(';', sep + 1);
            if (sep == std::string::npos) break;
            Say("  " + std::to_string(rank++) + ". " + list.substr(start, sep - start) + " " +
                list.substr(sep + 1, (next == std::string::npos ? list.size() : next) - sep - 1));
            start = next == std::string::npos ? list.size() : next + 1;
        }
        Succeeded = true;
        Finish();
    }

    static bool Report(const std::string& what, const Answer& a, std::int64_t expected) {
        if (a.networkFailed) {
            Say(what + ": no answer (" + a.text + ")");
            return false;
        }
        Say(what + ": " + std::to_string(a.status) + (a.status == expected ? " ok" : " unexpected"));
        return a.status == expected;
    }

    static void Finish() { engine::Engine::Current().Quit(); }
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Vantor client"};
    std::string dataDir;
    double seconds = 60;
    app.add_option("--data-dir", dataDir, "Keep the data and the preferences in this folder");
    app.add_option("--seconds", seconds, "Stop after this many seconds of real time");
    CLI11_PARSE(app, argc, argv);
    if (!dataDir.empty()) engine::DataFolders::SetOverride(std::filesystem::absolute(dataDir));

    // Ctrl-C and SIGTERM end the frame loop, so the service is stopped on the way out.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<engine::net::EmbeddedService> embedded;
    auto serviceDir = engine::DataFolders::DataDir() / "service";
    try {
        embedded = engine::net::EmbeddedService::StartIfNoServiceSet(serviceDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantor: %s\n", e.what());
        return 1;
    }
    Say("Data folder: " + engine::DataFolders::DataDir().string());
    if (embedded) {
        Say("Embedded service: " + embedded->BaseUrl() + " (pid " + std::to_string(embedded->Pid()) + ")");
        Say("  database " + (serviceDir / "vantor.db").string());
        Say("  trusted CA " + embedded->CaFile().string());
        Say("  log " + embedded->LogFile().string());
    } else {
        Say("Service: " + engine::Settings::Current().ServiceBaseUrl);
    }

    int result = 1;
    {
        engine::Engine eng;
        eng.AddHook(engine::FramePhase::AfterFrame, [&eng] {
            if (g_stopSignal) eng.Quit();
        });
        HeadlessTour* tour = nullptr;
        engine::Scenes::Register("LoginScreen", [&tour] {
            auto* camera = engine::SceneObject::Create("Main Camera");
            camera->AddComponent<SceneController>();
            camera->AddComponent<WebserviceController>();
            tour = camera->AddComponent<HeadlessTour>();
        });
        engine::Scenes::Load("LoginScreen");
        eng.Run(seconds);
        if (g_stopSignal) Say("Stopped by a signal.");
        result = tour && tour->Succeeded ? 0 : 1;
    }
    if (embedded) {
        embedded->Stop();
        Say("Embedded service stopped.");
    }
    Say(result == 0 ? "Tour finished." : "Tour did not finish.");
    return result;
}
