// The score, mail and upload operations of the web-service client: scores sent, ranked lists
// filled into the high score menu's two columns, a raw list for the scenes' graphs, feedback
// mail and image uploads.
#include <memory>

#include "engine/core/DateTime.h"
#include "engine/crypto/Crypto.h"
#include "engine/widgets/Label.h"
#include "storage/IOController.h"
#include "webservice/RequestBodies.h"
#include "webservice/ScoreLists.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

using engine::Label;
using engine::Ref;
namespace Models = Webservice::Models;

namespace {

// Gives an empty name when no player model is loaded, so a request can still be built.
std::string CurrentName() {
    return IOController::PlayerModel ? IOController::PlayerModel->PlayerName : "";
}
std::string CurrentToken() {
    return IOController::PlayerModel ? IOController::PlayerModel->SessionToken : "";
}

// A list that could not come says why in its names column, in place of what the columns held
// (another list's lines under this list's title would be a wrong answer). Never ends the session.
void ListUnavailable(RequestHandler& h, const Ref<Label>& names, const Ref<Label>& scores) {
    auto show = [names, scores](const char* key) {
        if (names) names->SetKey(std::string(WebserviceController::BASE_KEY) + key);
        if (scores) scores->SetText("");
    };
    auto refused = [show](std::int64_t, const std::string&) { show("Meridane Server Error"); };
    h.Forbidden = refused;
    h.InternalServerError = refused;
    h.Otherwise = refused;
    h.NetworkError = [show](const std::string&) { show("No Connection"); };
}

}  // namespace

void WebserviceController::InsertHighScore(const std::string& statistic, const std::string& score) {
    // One point for the ball game: the score itself is not sent, the time is left unset.
    Models::ZorbitPointModel point;
    // The statistic travels as the game's id. Without a player model the name keeps the value the
    // model starts with.
    point.GameId = statistic;
    if (IOController::PlayerModel) point.PlayerName = IOController::PlayerModel->PlayerName;
    // No handler is given, so a 403 forces the player offline and a network failure counts towards
    // the limit in DefaultNetworkError.
    OpenRequest("InsertZorbitPoint", Models::ToJson(point));
}

void WebserviceController::InsertHighScoreOriginal(const std::string& statistic,
                                                   const std::string& score) {
    Models::HighScoreModel entry;
    entry.Statistic = statistic;
    entry.PlayerName = CurrentName();
    entry.Score = score;
    // The time is taken when the call is made, before the request is started.
    entry.TimeStamp = engine::DateTime::Now().ToGeneralString();
    entry.SessionToken = CurrentToken();
    OpenRequest("InsertHighscore", Models::ToJson(entry));
}

void WebserviceController::GetPlayerScores(const std::string& statistic, Ref<Label> namesLabel,
                                           Ref<Label> scoreLabel, bool lowest, bool login) {
    std::string body = login
                           ? Webservice::StringMembersJson({{"Statistic", statistic}})
                           : Webservice::StringMembersJson(
                                 {{"Column", statistic}, {"Value", lowest ? "Lowest" : "Highest"}});
    RequestHandler h;
    h.OK = [namesLabel, scoreLabel](std::int64_t, const std::string& text) {
        Webservice::FillPlayerScoreColumns(text, namesLabel.Get(), scoreLabel.Get());
    };
    ListUnavailable(h, namesLabel, scoreLabel);
    OpenRequest(login ? "GetTenZorbitScores" : "GetPlayerScores", body, std::move(h));
}

void WebserviceController::GetHighScores(const std::string& statistic, Ref<Label> namesLabel,
                                         Ref<Label> scoreLabel, bool lowest) {
    RequestHandler h;
    h.OK = [statistic, namesLabel, scoreLabel](std::int64_t, const std::string& text) {
        Webservice::FillHighScoreColumns(statistic, text, namesLabel.Get(), scoreLabel.Get());
    };
    ListUnavailable(h, namesLabel, scoreLabel);
    OpenRequest(lowest ? "GetLowestScores" : "GetHighestScores",
                Webservice::StringMembersJson({{"Statistic", statistic}}), std::move(h));
}

WebserviceController::ScoreListReader WebserviceController::GetZorbitHighScores(
    const std::string& statistic) {
    // Each call has its own list, held by the reader it returns.
    auto list = std::make_shared<std::optional<std::vector<std::string>>>();
    RequestHandler h;
    h.OK = [list](std::int64_t, const std::string& text) {
        *list = Webservice::SplitScoreList(text);
    };
    h.Forbidden = EmptyAction;
    h.InternalServerError = EmptyAction;
    OpenRequest("GetZorbitScores", Webservice::StringMembersJson({{"Statistic", statistic}}),
                std::move(h));
    // The reader gives none until a 200 has come and may be called repeatedly, since it returns a
    // copy. An empty answer differs from none: it is a list with one empty item. The shared
    // pointer keeps the list alive for whichever of handler and reader lasts longer.
    return [list] { return *list; };
}

void WebserviceController::SendMail(const std::string& email, const std::string& subject,
                                    const std::string& body) {
    RequestHandler h;
    // Forbidden is left unset here, so unlike the score lists a refused mail does force the player
    // offline.
    h.InternalServerError = EmptyAction;
    OpenRequest(
        "SendMail",
        Webservice::StringMembersJson({{"email", email}, {"subject", subject}, {"body", body}}),
        std::move(h));
}

void WebserviceController::UploadImage(const std::string& userName, const std::string& image,
                                       const std::string& filename) {
    // Without a player model the token is empty, and that does not stop the upload.
    std::string token = CurrentToken();
    // The image is raw bytes, and ToAsciiBody would turn those above 127 into "?"; Base64 is plain
    // ASCII and passes unchanged.
    std::string file = engine::crypto::Base64Encode(image);
    OpenRequest("UploadFile", Webservice::StringMembersJson({{"PlayerId", userName},
                                                             {"SessionToken", token},
                                                             {"File", file},
                                                             {"Filename", filename}}));
}
