/*
 * Defines the actions behind RegisterActions. Most are Instant lambdas that read their parameters
 * from the context and act at once. GetVantorHighscores is a struct instead, because it must keep
 * a pending request from one frame to the next. Actions that need the web service fetch it through
 * Client and do nothing more when that gives null.
 */
#include "glue/VantorActions.h"

#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/crypto/Crypto.h"
#include "engine/fsm/Action.h"
#include "engine/fsm/ArrayList.h"
#include "engine/fsm/StateMachine.h"
#include "storage/IOController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/PlayerModel.h"

namespace Zorbit {

using engine::fsm::Action;
using engine::fsm::ActionContext;
using engine::fsm::ActionType;
using engine::fsm::Instant;
using engine::fsm::Out;
using engine::fsm::Param;
using engine::fsm::ParamKind;
using engine::fsm::Val;
using engine::fsm::VarKind;

const std::string& GetVantorUsername::networkNameHash() {
    // A function-local static is initialised on the first call only, so later calls return the
    // same string and a guest keeps one network name for the whole run.
    static const std::string hash = [] {
        // Universal time, marked as such in bit 62, as the tick count's decimal text.
        auto ticks = static_cast<std::uint64_t>(engine::DateTime::UtcNow().Ticks());
        // With bit 62 clear beforehand, the OR adds 4611686018427387904: a tick count of 1000
        // becomes the text "4611686018427388904". Bit 63 is not touched, so the signed cast
        // changes no digits.
        std::string text = std::to_string(static_cast<std::int64_t>(ticks | (1ULL << 62)));
        return engine::crypto::Base64Encode(engine::crypto::Sha256(text));
    }();
    return hash;
}

namespace {

// Looks the client up anew on each call and may return null after logging which action on which
// object wanted it, so callers must test the result.
WebserviceController* Client(const ActionContext& c, const char* action) {
    auto* client = WebserviceController::Instance();
    if (!client)
        engine::Log::Warning(std::string(action) + " on " + engine::Escaped(c.Owner().Name()) +
                             ": no web-service client in the scene");
    return client;
}

Param Text(std::string name) {
    return Out(std::move(name), {VarKind::String, VarKind::Any});
}
Param Flag(std::string name) {
    return Out(std::move(name), {VarKind::Bool, VarKind::Any});
}

// Asks for a score list and appends its non-empty entries to the array list once it arrives;
// an answer that never comes leaves the action unfinished.
struct GetVantorHighscores : Action {
    WebserviceController::ScoreListReader getHighscores;
    engine::Ref<engine::fsm::ArrayList> list;

    // Finishes at once when there is no target or no matching list. Without a client the reader
    // stays empty and Frame keeps returning early.
    void Enter(ActionContext& c) override {
        // An unset targetObject means the graph's own object; one that is set but resolves to null
        // is not replaced by the owner.
        engine::SceneObject* target = c.Has("targetObject") ? c.Object("targetObject") : &c.Owner();
        auto* found = target ? engine::fsm::ArrayList::Find(*target, c.Text("reference")) : nullptr;
        if (!found) return Finish();
        list = found;
        if (auto* client = Client(c, "GetVantorHighscores"))
            getHighscores = client->GetZorbitHighScores(c.Text("statistic"));
    }
    // Polls the reader once per frame until it yields a result. The list is tested again because
    // frames may have passed since Enter found it. An answer of "a", "", "b" appends two entries,
    // and an empty answer still finishes the action.
    void Frame(ActionContext&) override {
        if (!getHighscores) return;
        auto items = getHighscores();
        if (!items) return;
        if (list)
            for (auto& item : *items)
                if (!item.empty()) list->Items.push_back(item);
        Finish();
    }
};

}  // namespace

void RegisterActions() {
    using engine::fsm::ActionTypes;
    ActionTypes::Register(
        Instant("AddVantorHighscore", {Val("statistic"), Val("score")}, [](ActionContext& c) {
            if (auto* client = Client(c, "AddVantorHighscore"))
                client->InsertHighScore(c.Text("statistic"), c.Text("score"));
        }));
    // Registered with a factory rather than Instant: each call makes a separate object, so two
    // uses of the action do not share a reader or list.
    ActionTypes::Register(
        {"GetVantorHighscores",
         {{"targetObject", ParamKind::Object, false, {}}, Val("reference"), Val("statistic")},
         [] { return std::make_unique<GetVantorHighscores>(); }});
    ActionTypes::Register(Instant(
        "GetVantorUsername", {Text("displayName"), Text("networkName")}, [](ActionContext& c) {
            if (auto player = IOController::PlayerModel) {
                c.Set("displayName", player->PlayerName);
                c.Set("networkName", player->PlayerName);
            } else {
                // Guests all show the same display name; only the network name carries the hash,
                // 50 characters in total (6 for "Guest " and 44 for the hash).
                c.Set("displayName", std::string("Guest"));
                c.Set("networkName", "Guest " + GetVantorUsername::networkNameHash());
            }
        }));
    ActionTypes::Register(Instant("GetVantorPlayerValidation",
                                  {{"version", ParamKind::Variable, false, {}}},
                                  [](ActionContext& c) {
                                      if (auto* client = Client(c, "GetVantorPlayerValidation"))
                                          client->CheckZorbitPlayer();
                                  }));
    ActionTypes::Register(Instant("GetVantorVersion", {Text("version")}, [](ActionContext& c) {
        c.Set("version", std::string("0.9.19"));
    }));
    ActionTypes::Register(Instant("GetZorbitSolo", {Flag("zorbitSolo")},
                                  [](ActionContext& c) { c.Set("zorbitSolo", true); }));
    // Sends the time a mini-game took (its list is read lowest first).
    ActionTypes::Register(
        Instant("AddVantorTime", {Val("statistic"), Val("score")}, [](ActionContext& c) {
            if (auto* client = Client(c, "AddVantorTime"))
                client->InsertHighScoreOriginal(c.Text("statistic"), c.Text("score"));
        }));
}

}  // namespace Zorbit
