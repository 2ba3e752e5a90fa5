#pragma once
// The web functions: one request in, one status and body out. Transport-free, so the HTTPS
// front and the tests share it.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "service/Passwords.h"
#include "service/RankedLists.h"
#include "service/ServiceConfig.h"
#include "service/Storage.h"

namespace service {

class Mailer;

struct ApiRequest {
    std::string Function;
    std::string Body;
    std::string RemoteAddress;
    std::string VersionHeader;
    std::string PlatformHeader;
};

struct ApiReply {
    int Status = 200;
    std::string Body;
};

class Api {
public:
    static constexpr std::size_t MAX_BODY = 1 << 20;
    static constexpr std::size_t MAX_UPLOAD_FILE = 8 << 20;
    // An upload body carries the file in Base64 plus a few short members.
    static constexpr std::size_t MAX_UPLOAD_BODY = (MAX_UPLOAD_FILE + 2) / 3 * 4 + (64 << 10);

    // `log` gets one line for each failure inside the service (never a body or a secret).
    Api(const ServiceConfig& config, Storage& storage, const Passwords& passwords, Mailer* mailer,
        std::filesystem::path uploadsDir, std::function<void(std::string_view)> log = {});
    ~Api();
    Api(const Api&) = delete;
    Api& operator=(const Api&) = delete;

    static bool IsFunction(std::string_view name);
    static std::size_t BodyLimit(std::string_view function);

    // Never throws: every failure becomes a status.
    ApiReply Call(const ApiRequest& request);

private:
    using Handler = ApiReply (Api::*)(const ApiRequest&);
    static Handler Find(std::string_view name);

    ApiReply VersionCheck(const ApiRequest&);
    ApiReply ValidatePlayer(const ApiRequest&);
    ApiReply GuestLogin(const ApiRequest&);
    ApiReply GetPlayer(const ApiRequest&);
    ApiReply GetMiniGame(const ApiRequest&);
    ApiReply ResetPassword(const ApiRequest&);
    ApiReply InsertPlayer(const ApiRequest&);
    ApiReply UpdatePassword(const ApiRequest&);
    ApiReply UpdatePreviousEvent(const ApiRequest&);
    ApiReply UpdatePlayer(const ApiRequest&);
    ApiReply InsertZorbitPoint(const ApiRequest&);
    ApiReply InsertHighscore(const ApiRequest&);
    ApiReply GetPlayerScores(const ApiRequest&);
    ApiReply GetZorbitScores(const ApiRequest&);
    ApiReply GetHighestScores(const ApiRequest&);
    ApiReply GetLowestScores(const ApiRequest&);
    ApiReply SendMail(const ApiRequest&);
    ApiReply UploadFile(const ApiRequest&);

    std::int64_t Now() const;
    // The stored player whose current session token this is; ApiError 403 otherwise.
    PlayerRow RequireSession(const std::string& name, const std::string& token);
    // A new session for the player; returns the token (only its hash is stored).
    std::string StartSession(const std::string& playerId);
    // A ranked list's answer: the one kept since its rows last changed, or a new one.
    std::string RankedList(const RankingQuery& query);

    const ServiceConfig& _config;
    Storage& _storage;
    const Passwords& _passwords;
    Mailer* _mailer;
    std::filesystem::path _uploads;
    std::function<void(std::string_view)> _log;
    // Told of every write (on a shared database, of the others' when caught up with); while a
    // shared database can't be caught up with, checked against its count of changes.
    RankedLists _kept;
    CheckedLists _checked;
};

// A plausible e-mail address: one "@", a simple local part, a dotted domain; no spaces, quotes,
// commas or line breaks (anything that could add a recipient or a header).
bool IsEmailAddress(std::string_view text);

}  // namespace service
