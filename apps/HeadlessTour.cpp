/*
 * Plays the account flow as one coroutine on a component, inside an engine made for the purpose,
 * and prints each result. RunHeadlessTour registers a scene holding the controllers and the tour,
 * runs the engine until the tour quits, time runs out or a signal comes, and then reads the
 * outcome from the component. The steps talk to the service through WebserviceController and learn
 * the results from static flags, the shared PlayerModel and the text of three labels. Those flags
 * therefore have to be reset before a step that waits on them.
 */
#include "apps/HeadlessTour.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "apps/ClientConsole.h"
#include "engine/core/Core.h"
#include "engine/widgets/Label.h"
#include "scene/SceneController.h"
#include "screens/NewPlayerMenuController.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"

namespace apps {

namespace {

// Goes through the account flow with the client's own operations, saying what happens: the
// version check, a guest login, a registration, a login, the local player files, a high score
// and its list.
class HeadlessTour : public engine::Component {
public:
    // Set only at the very end of Tour, so an early return or a run cut short by the time limit
    // leaves it false.
    bool Succeeded = false;
    // What it made that outlives it, once made: the registered player and the score posted.
    std::string Player, Score;

    // The labels have to exist before the routine starts: the service calls are handed them to
    // write their status and lists to.
    void OnStart() override {
        _Status = engine::SceneObject::Create("Status")->AddComponent<engine::Label>();
        _Names = engine::SceneObject::Create("Names")->AddComponent<engine::Label>();
        _Scores = engine::SceneObject::Create("Scores")->AddComponent<engine::Label>();
        StartRoutine(Tour());
    }

private:
    // Holds once `done` holds or `seconds` of real time have passed. Named before it is awaited:
    // g++ 12 may destroy a non-trivial temporary inside a co_await twice.
    static engine::Until Within(std::function<bool()> done, double seconds = 15) {
        // The end is fixed when the wait is made, not when it is awaited. A wait that ends by time
        // looks just like one that ends by success, so the callers test the outcome again in
        // Report.
        double end = engine::Time::RealTime() + seconds;
        return engine::Until(
            [done = std::move(done), end] { return done() || engine::Time::RealTime() >= end; });
    }

    std::string StatusKey() const {
        return _Status && !_Status->Key().empty() ? " (" + _Status->Key() + ")" : "";
    }

    engine::Routine Tour() {
        auto* web = WebserviceController::Instance();
        web->InsertIpAndSetOnlineStatusToTrue(_Status);
        // A failure (a refused port, a bad address, an untrusted certificate) shows on the status
        // label as soon as it is known, and ends the wait there.
        engine::Until online =
            Within([this] { return IOController::Online || !StatusKey().empty(); });
        co_await online;
        if (!Report("Version check", IOController::Online)) co_return Finish();

        // No wait here, unlike the named login further down: the result is read as soon as the
        // call returns.
        web->ValidatePlayer("guest", "", _Status);
        Report("Guest login", SceneController::PlayerIsValidated);
        Say("  playing as \"" + IOController::PlayerModel->PlayerName +
            "\"; the service heard of machine \"" + Vantor::PlayerModel::MachineName() + "\"");
        // Clears what the guest login left. Otherwise the waits below would hold at once, on the
        // guest's player and the guest's validation, and report a registration or login that had
        // not happened yet.
        SceneController::PlayerIsValidated = false;
        IOController::PlayerModel.reset();

        // A new name each run, so a second run in the same data folder registers afresh.
        std::string name = "Pilot" + std::to_string(engine::Random::Range(1000, 9999));
        std::string password = "tour-" + std::to_string(engine::Random::Range(100000, 999999));
        // Set before the call, because the wait below takes false as the sign that an answer has
        // come. Success shows as a PlayerModel, and a refusal as the flag going false without one.
        NewPlayerMenuController::Validating = true;
        web->InsertPlayer(name + "@example.org", name, password, _Status);
        engine::Until registered = Within(
            [] { return IOController::PlayerModel || !NewPlayerMenuController::Validating; });
        co_await registered;
        if (!Report("Registration of " + name, IOController::PlayerModel != nullptr))
            co_return Finish();
        // Recorded only now that the registration is known to have worked, so that SayKept never
        // names a player that was not made, even if a later step fails.
        Player = name;
        Say("  player id " + IOController::PlayerModel->PlayerId.ToString() + ", " +
            std::to_string(IOController::PlayerModel->PreviousEvents.size()) + " events passed");

        // The registered player is dropped so that the model read after the login is the one the
        // login brought. PlayerIsLoading plays the part Validating had above: false ends the wait.
        IOController::PlayerModel.reset();
        SceneController::PlayerIsLoading = true;
        web->ValidatePlayer(name, password, _Status);
        engine::Until loggedIn = Within(
            [] { return SceneController::PlayerIsValidated || !SceneController::PlayerIsLoading; });
        co_await loggedIn;
        if (!Report("Login of " + name, SceneController::PlayerIsValidated)) co_return Finish();
        SceneController::PlayerIsLoading = false;
        Say("  session token of " + std::to_string(IOController::PlayerModel->SessionToken.size()) +
            " characters");

        // The file operations report trouble by throwing. It is caught here so that the reason is
        // printed and the engine quits in the normal way.
        try {
            IOController::SetPlayerPasswordLocal(password);
            for (auto kind :
                 {Enumerations::SpaceObjectType::Falcon9, Enumerations::SpaceObjectType::Astronaut})
                Vantor::LocalPlayController::AddSaveLocal(SpaceObject(kind));
            auto saved = IOController::LoadSpaceObjectsLocal();
            Say("Local files: " + std::to_string(saved.size()) +
                " space objects and the password check in " + IOController::_Path +
                (IOController::LocalPlayerPasswordCorrect("", password) ? " ok" : " wrong"));
        } catch (const std::exception& e) {
            Say(std::string("Local files: ") + e.what());
            co_return Finish();
        }

        std::string score = std::to_string(engine::Random::Range(100, 5000));
        web->InsertHighScoreOriginal("Asteroids", score);
        // A pointer to the controller's own list, so each check sees its present state. The score
        // counts as sent once its query name has left the list, which relies on the name being
        // there by the time InsertHighScoreOriginal returns.
        auto* running = &web->GetQueriesRunning();
        auto sent = [running] {
            return std::find(running->begin(), running->end(), "InsertHighscore") == running->end();
        };
        // Takes a copy of `sent`, which is called once more below to tell success from a wait that
        // ran out.
        engine::Until scoreSent = Within(sent);
        co_await scoreSent;
        if (!Report("High score " + score + " in Asteroids", sent())) co_return Finish();
        Score = score;

        web->GetHighScores("Asteroids", _Names, _Scores, false);
        engine::Until listed = Within([this] { return _Names && !_Names->Text().empty(); });
        co_await listed;
        if (!Report("Highest scores in Asteroids", _Names && !_Names->Text().empty()))
            co_return Finish();
        // The two labels are parallel lists, one line per rank. The added line break ends the last
        // line too, so find() succeeds as long as text is left: "Ann\nBo\n" gives "Ann" at n = 3,
        // erasing 4 characters leaves "Bo\n", and the next round empties it. The shorter list ends
        // the loop.
        std::string names = _Names->Text() + "\n", scores = _Scores->Text() + "\n";
        for (int rank = 1; !names.empty() && !scores.empty(); ++rank) {
            auto n = names.find('\n'), c = scores.find('\n');
            Say("  " + std::to_string(rank) + ". " + names.substr(0, n) + " " +
                scores.substr(0, c));
            names.erase(0, n + 1);
            scores.erase(0, c + 1);
        }
        Succeeded = true;
        Finish();
    }

    bool Report(const std::string& what, bool ok) const {
        Say(what + (ok ? ": ok" : ": failed" + StatusKey()));
        return ok;
    }

    static void Finish() { engine::Engine::Current().Quit(); }

    engine::Ref<engine::Label> _Status, _Names, _Scores;
};

// Says where the tour plays, before it makes anything.
void SayWhere(const TourPlace& place) {
    // ServiceThrownAway is looked at only when the data folder is thrown away; with a named folder
    // the service is described as keeping the player.
    if (place.DataThrownAway)
        Say("The tour plays in a throw-away data folder, " + place.DataDir.string() +
            ", removed when it ends" +
            (place.ServiceThrownAway ? " with its service's data."
                                     : "; the player it registers stays with the service at " +
                                           place.ServiceUrl + "."));
    else
        Say("The tour keeps what it makes: a player's files in " + place.DataDir.string() +
            ", and the player and a score with the service at " + place.ServiceUrl + ".");
}

// Says what is left behind, and where.
void SayKept(const TourPlace& place, const std::string& player, const std::string& score) {
    // With no registered player there is nothing to account for. A player without a score is named
    // alone.
    if (player.empty()) return;
    std::string made = "player " + player + (score.empty() ? "" : " and its score " + score);
    if (place.DataThrownAway && place.ServiceThrownAway)
        Say("Nothing kept: the " + made + " went with the throw-away folder.");
    else if (place.DataThrownAway)
        Say("Kept: the " + made + " with the service at " + place.ServiceUrl + ".");
    else
        Say("Kept: the " + made + " with the service at " + place.ServiceUrl +
            ", and the player's files in " + place.DataDir.string() + ".");
}

}  // namespace

TourDataFolder::TourDataFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real name afterwards.
    // An empty TMPDIR counts as unset.
    std::string pattern =
        (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "vantor-tour-XXXXXX").string();
    // mkdtemp makes it for this user alone (0700), under a name nobody could have taken first.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("can't make a throw-away folder for the tour in " +
                                 std::filesystem::path(pattern).parent_path().string());
    _path = pattern;
}

TourDataFolder::~TourDataFolder() {
    // The error code overload keeps a failed removal from throwing out of a destructor; what can't
    // be removed stays behind silently.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

bool RunHeadlessTour(double seconds, const TourPlace& place) {
    SayWhere(place);
    engine::Engine eng;
    // Declared after the engine, so the hook is taken off before the engine goes.
    engine::Subscription stopOnSignal = QuitOnStopSignal(eng);
    HeadlessTour* tour = nullptr;
    // The builder stores the tour through a reference to this local, so it must run before this
    // function returns. The controllers are added before the tour, which asks for
    // WebserviceController::Instance().
    engine::Scenes::Register("LoginScreen", [&tour] {
        auto* camera = engine::SceneObject::Create("Main Camera");
        camera->AddComponent<SceneController>();
        camera->AddComponent<WebserviceController>();
        tour = camera->AddComponent<HeadlessTour>();
    });
    engine::Scenes::Load("LoginScreen");
    eng.Run(seconds);
    SayIfStopped();
    // Read while `eng` is still alive, since the component belongs to its scene. The pointer is
    // null when the scene was never built, and the run then counts as failed.
    if (tour) SayKept(place, tour->Player, tour->Score);
    return tour && tour->Succeeded;
}

}  // namespace apps
