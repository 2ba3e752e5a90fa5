#include "service/Api.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/crypto/Crypto.h"
#include "engine/store/SafeFiles.h"
#include "service/Json.h"
#include "service/Mailer.h"
#include "service/Records.h"
#include "webservice/models/Json.h"
#include "webservice/models/ScoreListText.h"
#include "webservice/models/WebFunctions.h"

namespace service {
namespace {

constexpr int LIST_LENGTH = 10;
// These limits count bytes, not characters: a name of two-byte UTF-8 letters can have 32 of them.
constexpr std::size_t MAX_NAME = 64;
constexpr std::size_t MAX_STATISTIC = 64;
constexpr std::size_t MAX_SUBJECT = 200;

// Also makes the key for counting failed logins, so "Anna" and "ANNA" share one count.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The storage gets this hash instead of the token, so its contents can't be used to log in. A fast
// hash is enough because a token is 256 random bits, unlike a password.
std::string TokenHash(std::string_view token) {
    return engine::crypto::HexEncode(engine::crypto::Sha256(token));
}

// The list's text form as one JSON string.
std::string ScoreList(const std::vector<ScoreEntry>& entries) {
    return JsonQuote(Webservice::ScoreListText(entries));
}

// Names end up in ";"-separated lists and in logs of other systems: keep them plain.
bool AcceptableName(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME) return false;
    if (Lower(name) == "guest") return false;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // A name "a;b" with score 12 would read as three fields and shift all pairs after it.
        // Bytes from 0x80 up pass, so UTF-8 names are accepted.
        if (c == ';' || u < 0x20 || u == 0x7f) return false;
    }
    return true;
}

bool AcceptableStatistic(std::string_view s) {
    // A statistic serves as a lookup key and is not written into the ranking lists, so ";" is
    // allowed here.
    if (s.empty() || s.size() > MAX_STATISTIC) return false;
    return std::none_of(s.begin(), s.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::optional<double> ParseScore(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text.size() > 32) return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // std::from_chars stops at the first character it can't use, so "12abc" is caught by comparing
    // the end. It also reads "inf" and "nan", which is why the value has to be finite.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A temporary password a person can type: no look-alike letters.
std::string NewTemporaryPassword() {
    static const char ALPHABET[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // The closing zero of the literal is not a letter, hence the minus one; 57 remain.
    constexpr std::size_t N = sizeof(ALPHABET) - 1;
    std::string out;
    while (out.size() < 12) {
        // With 57 letters, 256 / 57 * 57 is 228: bytes 228 to 255 are dropped, and the rest cover
        // the alphabet exactly four times. A batch of 16 can therefore yield fewer than 12
        // letters, and the outer loop fetches another.
        for (unsigned char b : engine::crypto::RandomBytes(16)) {
            // Rejection sampling keeps every letter equally likely.
            if (b >= 256 / N * N) continue;
            out.push_back(ALPHABET[b % N]);
            if (out.size() == 12) break;
        }
    }
    return out;
}

// File name extensions kept for uploads: letters and digits only, short.
std::string SafeExtension(std::string_view clientName) {
    // The last dot decides: "photo.PNG" gives ".png" and "a.tar.gz" gives ".gz". No dot, nothing
    // after it, or a path separator behind it gives ".bin".
    auto dot = clientName.rfind('.');
    if (dot == std::string_view::npos) return ".bin";
    std::string ext = Lower(clientName.substr(dot + 1));
    if (ext.empty() || ext.size() > 8 || !std::all_of(ext.begin(), ext.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c));
        }))
        return ".bin";
    return "." + ext;
}

}  // namespace

bool IsEmailAddress(std::string_view text) {
    if (text.size() < 3 || text.size() > 254) return false;
    auto at = text.find('@');
    // Exactly one "@", not at the start, and at most 64 bytes before it.
    if (at == std::string_view::npos || at == 0 || at > 64 ||
        text.find('@', at + 1) != std::string_view::npos)
        return false;
    static const char* LOCAL_EXTRA = ".!#$%&'*+/=?^_`{|}~-";
    for (char c : text.substr(0, at)) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(LOCAL_EXTRA, c)))
            return false;
    }
    std::string_view domain = text.substr(at + 1);
    if (domain.empty() || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
        domain.back() == '.' || domain.find("..") != std::string_view::npos)
        return false;
    // "_" as well: the client's own address test takes it in a domain, and it can't add a
    // recipient or a header.
    for (char c : domain) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    }
    return true;
}

Api::Api(const ServiceConfig& config, Storage& storage, const Passwords& passwords, Mailer* mailer,
         std::filesystem::path uploadsDir, std::function<void(std::string_view)> log)
    : _config(config),
      _storage(storage),
      _passwords(passwords),
      _mailer(mailer),
      _uploads(std::move(uploadsDir)),
      _log(std::move(log)) {
    // The storage says when a list changed: this process's writes as they commit, and on a
    // shared database the others' when caught up with.
    _storage.Watch(&_kept);
}

Api::~Api() {
    _storage.Unwatch(&_kept);
}

std::string Api::RankedList(const RankingQuery& q) {
    int variant = q.highest ? 0 : 1;
    // Where the others' writes can't be caught up with now, each list is checked against the
    // database's count of its changes instead.
    if (!_storage.CatchUp())
        return _checked.Answer(q.kind, q.key, variant, [&](std::optional<std::int64_t> known) {
            RankedRead read = _storage.ReadRanking(q, known);
            std::optional<std::string> answer;
            if (read.entries) answer = ScoreList(*read.entries);
            return std::pair{read.changes, std::move(answer)};
        });
    // Told of every write acknowledged before this request: what is kept is current.
    if (auto kept = _kept.Find(q.kind, q.key, variant)) return std::move(*kept);
    std::uint64_t stamp = _kept.Stamp();
    RankedRead read = _storage.ReadRanking(q, std::nullopt);
    std::string answer = ScoreList(*read.entries);
    // Empty lists are cheap to make, and names nobody scores under must not crowd out the rest.
    if (!read.entries->empty()) _kept.Keep(q.kind, q.key, variant, answer, stamp);
    return answer;
}

Api::Handler Api::Find(std::string_view name) {
    auto function = Webservice::WebFunctionNamed(name);
    if (!function) return nullptr;
    using F = Webservice::WebFunction;
    switch (*function) {
        case F::InsertIpPlatformVersionCheck:
            return &Api::VersionCheck;
        case F::ValidatePlayer:
            return &Api::ValidatePlayer;
        case F::InsertGuestLogin:
            return &Api::GuestLogin;
        case F::GetPlayer:
            return &Api::GetPlayer;
        case F::GetMiniGame:
            return &Api::GetMiniGame;
        case F::ResetDidirediPassword:
            return &Api::ResetPassword;
        case F::InsertDidiredi:
            return &Api::InsertPlayer;
        case F::UpdatePlayerPassword:
            return &Api::UpdatePassword;
        case F::UpdatePreviousEvent:
            return &Api::UpdatePreviousEvent;
        case F::UpdatePlayer:
            return &Api::UpdatePlayer;
        case F::InsertZorbitPoint:
            return &Api::InsertZorbitPoint;
        case F::InsertHighscore:
            return &Api::InsertHighscore;
        case F::GetPlayerScores:
            return &Api::GetPlayerScores;
        case F::GetTenZorbitScores:
            return &Api::GetZorbitScores;
        case F::GetZorbitScores:
            return &Api::GetZorbitScores;
        case F::GetHighestScores:
            return &Api::GetHighestScores;
        case F::GetLowestScores:
            return &Api::GetLowestScores;
        case F::SendMail:
            return &Api::SendMail;
        case F::UploadFile:
            return &Api::UploadFile;
    }
    return nullptr;
}

bool Api::IsFunction(std::string_view name) {
    return Find(name) != nullptr;
}

std::size_t Api::BodyLimit(std::string_view function) {
    // Uploads carry their file as Base64, four characters for three bytes, so they get a limit of
    // their own.
    return function == "UploadFile" ? MAX_UPLOAD_BODY : MAX_BODY;
}

ApiReply Api::Call(const ApiRequest& request) {
    Handler h = Find(request.Function);
    if (!h) return {404, ""};
    // Checked before the handler runs, so an oversized body is not parsed.
    if (request.Body.size() > BodyLimit(request.Function)) return {413, ""};
    try {
        return (this->*h)(request);
    } catch (const ApiError& e) {
        // A handler may stop anywhere by throwing ApiError; its status reaches the client with an
        // empty body.
        return {e.status, ""};
    } catch (const std::exception& e) {
        // Details stay inside (storage and file errors name no value of the request); the
        // client learns only that it failed.
        if (_log) _log("error in " + request.Function + ": " + e.what());
        return {500, ""};
    } catch (...) {
        if (_log) _log("error in " + request.Function);
        return {500, ""};
    }
}

std::int64_t Api::Now() const {
    // A configured clock replaces the system's. The handlers take the current time from here, in
    // seconds, so session ages, attempt windows and password expiry move together.
    if (_config.Clock) return _config.Clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Turns a name and token into the stored player. An unknown name, an absent session and a wrong
// token all give 403, so the answer does not say which it was. Handlers go on with the returned
// row's Id rather than an id from the request.
PlayerRow Api::RequireSession(const std::string& name, const std::string& token) {
    if (name.empty() || token.empty()) throw ApiError{403, ""};
    auto player = _storage.FindPlayerByName(name);
    if (!player) throw ApiError{403, ""};
    auto session = _storage.Session(player->Id);
    // The comparison takes the same time wherever the hashes differ, so timing says nothing about
    // how much of one matched.
    if (!session || !engine::crypto::ConstantTimeEquals(session->TokenHash, TokenHash(token)))
        throw ApiError{403, ""};
    // Recorded at most once a minute: the client's upkeep call comes every 15 seconds.
    std::int64_t now = Now();
    // With calls at 0, 15, 30, 45 and 60 seconds, only the last one writes after a login at 0.
    // LastSeen can thus lag by over a minute, which LiveSessionSeconds has to allow for.
    if (now - session->LastSeen >= 60) _storage.TouchSession(player->Id, now);
    return *player;
}

std::string Api::StartSession(const std::string& playerId) {
    // 256 random bits; hex keeps it free of quotes and backslashes, which the client strips.
    std::string token = engine::crypto::HexEncode(engine::crypto::RandomBytes(32));
    // Each player has one session, so a new login replaces the token of the previous one. The
    // plain token exists only in the value returned here.
    _storage.ReplaceSession(playerId, TokenHash(token), Now());
    return token;
}

ApiReply Api::VersionCheck(const ApiRequest& r) {
    // The whole header is compared, while the record below takes its first 64 bytes. Refused
    // versions are recorded too.
    bool accepted = std::find(_config.AcceptedVersions.begin(), _config.AcceptedVersions.end(),
                              r.VersionHeader) != _config.AcceptedVersions.end();
    _storage.RecordVersionCheck(r.RemoteAddress, r.PlatformHeader.substr(0, 64),
                                r.VersionHeader.substr(0, 64), accepted, Now());
    return {accepted ? 200 : 400, ""};
}

// Answers 200 for the player's own password, 201 for a temporary one and 404 for everything
// refused, so a locked account, an unknown name and a wrong password look alike.
ApiReply Api::ValidatePlayer(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string name = body.String("PlayerName");
    std::string password = body.String("Password");
    std::int64_t now = Now();
    // Locked: answer as for a wrong password, without spending a hash on it. The attempt is
    // counted as failed before the check and forgotten on success, in one atomic step of the
    // storage, so that logins sent in parallel (to any process on the same database) can't all
    // pass the count and get more guesses than the limit.
    std::string key = Lower(name);
    if (!_storage.CountEvent("login", key, now, _config.FailedLoginWindowSeconds,
                             _config.FailedLoginLimit))
        return {404, ""};
    auto player = _storage.FindPlayerByName(name);
    if (!player) {
        // Spends the work of a password check on an unknown name too; otherwise a quick answer
        // would show that the name does not exist.
        _passwords.DummyVerify(password);
        return {404, ""};
    }
    if (_passwords.Verify(player->PasswordHash, password)) {
        _storage.ForgetEvents("login", key);
        return {200, JsonQuote(StartSession(player->Id))};
    }
    // A temporary password works once: of two logins with it, only the one that voids it wins.
    if (!player->TempPasswordHash.empty() && player->TempPasswordExpires > now &&
        _passwords.Verify(player->TempPasswordHash, password) &&
        _storage.TakeTempPassword(player->Id, player->TempPasswordHash, now)) {
        _storage.ForgetEvents("login", key);
        return {201, JsonQuote(StartSession(player->Id))};
    }
    return {404, ""};
}

ApiReply Api::GuestLogin(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    // Overlong values are cut instead of refused, since the call merely records the visit and
    // gives the guest no session.
    std::string machine = body.OptionalString("PlayerName").value_or("").substr(0, MAX_NAME);
    std::string version = body.OptionalString("Version").value_or("").substr(0, 64);
    _storage.RecordGuestLogin(machine, version, r.RemoteAddress, Now());
    return {200, ""};
}

ApiReply Api::GetPlayer(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string token = body.String("SessionToken");
    PlayerRow player = RequireSession(body.String("PlayerName"), token);
    // The token from the request goes back into the answer, because the storage has only its hash
    // to offer.
    return {200, WritePlayer(player, token)};
}

ApiReply Api::GetMiniGame(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string token = body.String("SessionToken");
    PlayerRow player = RequireSession(body.String("PlayerName"), token);
    std::string game = body.OptionalString("MiniGameName").value_or("");
    if (game.size() > MAX_STATISTIC) throw ApiError{400, ""};
    auto [row, created] = _storage.EnsureMiniGame(player.Id, game, JsonNow(Now()));
    // Here 409 is no failure: it means the row existed already, and the body carries it just as
    // 200 carries a new one.
    return {created ? 200 : 409, WriteMiniGame(row, player.Name, token)};
}

ApiReply Api::ResetPassword(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string address = body.String("RegisteredTo");
    if (!IsEmailAddress(address)) return {400, ""};
    auto player = _storage.FindPlayerByEmail(address);
    if (!player) return {404, ""};
    std::int64_t now = Now();
    // Counted per account, so nobody can fill a player's mailbox (nor void the last mail's
    // password again and again).
    if (!_storage.CountEvent("reset", player->Id, now, _config.ResetMailWindowSeconds,
                             _config.ResetMailLimit))
        return {429, ""};
    std::string temp = NewTemporaryPassword();
    // Only the hash is stored; the readable password goes into the mail and nowhere else. Its
    // lifetime comes from the configuration, while the mail text below says 24 hours, so the two
    // have to be kept in step.
    _storage.SetTempPassword(player->Id, _passwords.Hash(temp),
                             now + _config.TempPasswordLifetimeSeconds);
    MailRow mail;
    // The mail goes to the address stored with the account, not to the text of the request.
    mail.To = player->RegisteredTo;
    mail.Subject = "Your Vantor password";
    mail.Body =
        "Hello " + player->Name +
        ",\n\nsomeone asked to reset the password of your Vantor account.\n" +
        "Log in once with this temporary password and then choose a new one:\n\n    " + temp +
        "\n\nIt works once, within 24 hours. Your old password keeps working until you change it.\n"
        "If you did not ask for this, you can ignore this message.\n";
    // The deadline given to the queue equals the password's expiry, as a later mail would bring a
    // password that no longer works.
    mail.Sensitive = true;
    // Without a sender nothing could deliver it, so the secret is not kept at all.
    if (_mailer) _mailer->Queue(mail, now, now + _config.TempPasswordLifetimeSeconds);
    return {200, ""};
}

ApiReply Api::InsertPlayer(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string name = body.String("PlayerName");
    std::string password = body.String("Password");
    std::string email = body.String("RegisteredTo");
    if (!AcceptableName(name)) return {409, ""};
    if (password.empty() || !IsEmailAddress(email)) return {406, ""};
    PlayerRow row = ReadPlayerBody(body, r.Body).row;
    row.Id = NewGuid();
    row.Name = name;
    row.RegisteredTo = email;
    row.PasswordHash = _passwords.Hash(password);
    switch (_storage.CreatePlayer(row, Now())) {
        case CreatePlayerResult::NameTaken:
            return {409, ""};
        case CreatePlayerResult::EmailTaken:
            return {406, ""};
        case CreatePlayerResult::Created:
            break;
    }
    // A new player is logged in at once: its later calls carry this token.
    std::string token = StartSession(row.Id);
    return {200, WritePlayer(row, token)};
}

ApiReply Api::UpdatePassword(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    // The session stands in for the old password, which a player who logged in with a temporary
    // one may not know.
    PlayerRow player = RequireSession(body.String("PlayerName"), body.String("SessionToken"));
    std::string password = body.String("Password");
    if (password.empty()) return {406, ""};
    _storage.SetPasswordHash(player.Id, _passwords.Hash(password));
    return {200, ""};
}

ApiReply Api::UpdatePreviousEvent(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    PlayerRow player = RequireSession(body.String("PlayerName"), body.String("SessionToken"));
    if (!body.Has("PreviousEvents")) return {406, ""};
    _storage.UpdatePreviousEvents(player.Id, ReadPlayerBody(body, r.Body).row.PreviousEvents);
    return {200, ""};
}

ApiReply Api::UpdatePlayer(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    PlayerRow player = RequireSession(body.String("PlayerName"), body.String("SessionToken"));
    // Progress only: the identity, the e-mail address and the password stay as stored, and so
    // does every field the body leaves out (the reader would give it its default).
    _storage.UpdateProgress(ReadPlayerBody(body, r.Body).OverProgress(player));
    return {200, ""};
}

ApiReply Api::InsertZorbitPoint(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string game = body.String("GameId");
    std::string name = body.String("PlayerName");
    if (!AcceptableStatistic(game)) return {406, ""};
    // The record carries no token: accept points only for a player whose session is in use now
    // (the client's upkeep call keeps it fresh while the game runs). Refused with 404, not 403:
    // without a token nothing says the caller's session has ended, and a 403 would end it.
    auto player = _storage.FindPlayerByName(name);
    if (!player) return {404, ""};
    auto session = _storage.Session(player->Id);
    std::int64_t now = Now();
    // A session last seen exactly LiveSessionSeconds ago still counts.
    if (!session || now - session->LastSeen > _config.LiveSessionSeconds) return {404, ""};
    // Counted before the record is read, so a malformed one uses up an attempt as well.
    if (!_storage.CountEvent("point", player->Id, now, _config.ZorbitPointWindowSeconds,
                             _config.ZorbitPointLimit))
        return {429, ""};
    Webservice::Models::ZorbitPointModel point;
    try {
        point = Webservice::Models::FromJson<Webservice::Models::ZorbitPointModel>(r.Body);
    } catch (const engine::JsonReadError&) {
        // Caught here because Call would otherwise report the client's unreadable record as a 500.
        return {400, ""};
    }
    // The record's own time is stored beside the service's time of arrival.
    _storage.InsertZorbitPoint(player->Id, game, point.TimeStamp.ToIsoString(), now);
    return {200, ""};
}

ApiReply Api::InsertHighscore(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    PlayerRow player = RequireSession(body.String("PlayerName"), body.String("SessionToken"));
    std::string statistic = body.String("Statistic");
    std::string scoreText = body.String("Score");
    if (!AcceptableStatistic(statistic)) return {406, ""};
    auto score = ParseScore(scoreText);
    if (!score) return {400, ""};
    std::string stamp = body.OptionalString("TimeStamp").value_or("").substr(0, 64);
    // The score is stored as a number and as the text that was sent: "1.50" arrives as 1.5 and as
    // "1.50".
    _storage.InsertHighScore(player.Id, statistic, *score, scoreText, stamp, Now());
    return {200, ""};
}

ApiReply Api::GetPlayerScores(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string column = body.String("Column");
    std::string value = body.String("Value");
    auto ranking = RankingNamed(column);
    if (!ranking) return {406, ""};
    if (value != "Highest" && value != "Lowest") return {406, ""};
    bool highest = value == "Highest";
    return {200, RankedList({Ranking::Players, column, *ranking, highest, LIST_LENGTH})};
}

ApiReply Api::GetZorbitScores(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string statistic = body.String("Statistic");
    if (statistic.size() > MAX_STATISTIC) return {200, ScoreList({})};
    return {200, RankedList({Ranking::ZorbitPoints, statistic, {}, true, LIST_LENGTH})};
}

ApiReply Api::GetHighestScores(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string statistic = body.String("Statistic");
    if (statistic.size() > MAX_STATISTIC) return {200, ScoreList({})};
    return {200, RankedList({Ranking::HighScores, statistic, {}, true, LIST_LENGTH})};
}

ApiReply Api::GetLowestScores(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string statistic = body.String("Statistic");
    if (statistic.size() > MAX_STATISTIC) return {200, ScoreList({})};
    return {200, RankedList({Ranking::HighScores, statistic, {}, false, LIST_LENGTH})};
}

ApiReply Api::SendMail(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    std::string email = body.String("email");
    std::string subject = body.String("subject");
    std::string text = body.String("body");
    if (!IsEmailAddress(email)) return {400, ""};
    // The call needs no session, so the limit is counted by the sender's network address.
    if (!_storage.CountEvent("mail", r.RemoteAddress, Now(), _config.SendMailWindowSeconds,
                             _config.SendMailLimit))
        return {429, ""};
    // Never relayed to the given address (that would be an open relay): it goes to the game's
    // own feedback address, and the sender is only the reply-to.
    MailRow mail;
    mail.To = _config.FeedbackAddress;
    mail.ReplyTo = email;
    // Cut at a character's start, never inside one.
    std::size_t cut = std::min(subject.size(), MAX_SUBJECT);
    // With a two-byte letter at positions 199 and 200, the cut starts at 200, finds a continuation
    // byte and moves to 199, dropping the whole letter. A subject of up to 200 bytes is left
    // whole, since the cut then equals its size.
    while (cut > 0 && cut < subject.size() &&
           (static_cast<unsigned char>(subject[cut]) & 0xC0) == 0x80)
        --cut;
    mail.Subject = "[Vantor feedback] " + subject.substr(0, cut);
    mail.Body = text;
    // Stored even without a mailer, unlike the reset mail, because it holds no secret. Notify
    // comes after it, so that a sender woken by it finds the mail queued.
    _storage.QueueMail(mail, Now());
    if (_mailer) _mailer->Notify();
    return {200, ""};
}

ApiReply Api::UploadFile(const ApiRequest& r) {
    auto body = JsonObject::Parse(r.Body);
    // The member is called PlayerId, but its value is used as the player's name.
    std::string name = body.String("PlayerId");
    std::string token = body.String("SessionToken");
    std::string file = body.String("File");
    std::string clientName = body.OptionalString("Filename").value_or("");
    // Checked before decoding, so a caller without a session costs no work on the file.
    PlayerRow player = RequireSession(name, token);
    auto bytes = engine::crypto::Base64Decode(file);
    if (!bytes) return {400, ""};
    // Applies to the decoded bytes, whereas the limit in Call applies to the whole encoded body.
    if (bytes->size() > MAX_UPLOAD_FILE) return {413, ""};
    // The client's file name is data only: the stored name is ours.
    std::string stored =
        engine::crypto::HexEncode(engine::crypto::RandomBytes(16)) + SafeExtension(clientName);
    engine::files::CreatePrivateFolders(_uploads);
    // The file is written before its record, so a record does not point to a file that failed to
    // be written.
    engine::files::WriteFileAtomically(_uploads / stored, *bytes, true);
    _storage.RecordUpload(
        {player.Id, stored, clientName.substr(0, 255), std::int64_t(bytes->size())}, Now());
    // The client gets the stored name, 32 hex digits and the extension, since its own name can't
    // be used to find the file.
    return {200, JsonQuote(stored)};
}

}  // namespace service
