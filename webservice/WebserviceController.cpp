/*
 * Sends web-service requests as coroutines and routes each result to one callback of the caller's
 * RequestHandler. A request is first checked against the address and guest rules, then its name is
 * listed in _QueriesRunning, it is sent, and the routine suspends until the result arrives. An
 * HTTP answer goes through a status table to its callback, while a network failure goes to the
 * handler's own callback or to a shared failure count. That count, or a 403 nobody handles, forces
 * the game offline and back to the login scene. The count and the cached instance are static,
 * whereas the list of running names belongs to each component.
 */
#include "webservice/WebserviceController.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/json/JsonSettings.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Multiplayer.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"
#include "storage/IOController.h"
#include "webservice/RequestText.h"
#include "webservice/models/PlayerModel.h"

using engine::Log;
using engine::net::HttpClient;
using engine::net::HttpMethod;
using engine::net::HttpRequest;
using engine::net::HttpResult;

// Static, so the count carries on when a scene change replaces the component.
std::int32_t WebserviceController::_FailedAttempts = 0;
std::string WebserviceController::_LastVersionCheckError;
engine::Ref<WebserviceController> WebserviceController::_Instance;

namespace {
// The platform name sent in the "Platform" header.
constexpr const char* PlatformName() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
    return "OSX";
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

// With no player model loaded this is false, so the guest rule does not hold back requests made
// before a login.
bool IsGuest(const Vantor::PlayerModel* player) {
    return player && WebserviceController::IsGuestName(player->PlayerName);
}

// Erases only the first match, because the list holds one entry per request: with two
// "GetPlayerScores" in flight, the first answer leaves one entry and the second clears it. A name
// that is absent changes nothing.
void RemoveOne(std::vector<std::string>& list, const std::string& name) {
    auto it = std::find(list.begin(), list.end(), name);
    if (it != list.end()) list.erase(it);
}

// Why a 409 came back, for the log.
constexpr const char* CONFLICT_TEXT =
    "The record already exists (name taken or player already confirmed)";

// GET with the version headers for an empty body, else POST of the body.
HttpRequest BuildRequest(const std::string& url, const std::string& form) {
    HttpRequest request;
    request.Url = url;
    request.CaFile = engine::Settings::Current().CaFile;
    // The body alone decides the method, so an operation that must POST has to pass a non-empty
    // text. Only the GET form carries the version and platform headers.
    if (form.empty()) {
        request.Method = HttpMethod::Get;
        request.Headers = {{"Content-Type", "application/json"},
                           {"Version", WebserviceController::VERSION},
                           {"Platform", PlatformName()}};
    } else {
        request.Method = HttpMethod::Post;
        request.Headers = {{"Content-Type", "application/json"}};
        request.Body = Webservice::ToAsciiBody(form);
    }
    return request;
}

// The statuses the pipeline dispatches, each to its callback; any other is logged as unhandled.
struct StatusSlot {
    long status;
    // A pointer to member, so one table serves every handler: Dispatch applies it to the handler
    // at hand with .* to reach the actual callback.
    RequestHandler::StatusCallback RequestHandler::*callback;
};
constexpr StatusSlot STATUS_SLOTS[] = {
    {200, &RequestHandler::OK},         {201, &RequestHandler::Created},
    {400, &RequestHandler::BadRequest}, {403, &RequestHandler::Forbidden},
    {404, &RequestHandler::NotFound},   {406, &RequestHandler::NotAcceptable},
    {409, &RequestHandler::Conflict},   {500, &RequestHandler::InternalServerError},
};

// The result points into the constant table, so it stays valid for the whole run; null means the
// status has no slot, as with 204 or 502.
const StatusSlot* SlotFor(long status) {
    for (const auto& slot : STATUS_SLOTS)
        if (slot.status == status) return &slot;
    return nullptr;
}

// What the log says of a dispatched answer: with debugging each one and its usual cause; without,
// only a 500. The answer's secrets are redacted.
void LogAnswer(const std::string& functionName, const std::string& url, long status,
               const std::string& text, bool debug) {
    // A lambda, so the answer is redacted only on the paths that really log it; a 200 without
    // debugging costs no redaction.
    auto shown = [&] { return Webservice::RedactAnswer(functionName, status, text); };
    auto line = [&](const char* name, const std::string& detail) {
        return fmt::format("{0}({1}) {2} : {3}", name, status, url, detail);
    };
    switch (status) {
        case 200:
            if (!debug) break;
            // The word changes only the log level. Dispatch still hands such an answer to the OK
            // callback, which has to read the text itself.
            if (text.find("Failed") != std::string::npos)
                Log::Error(line("Failed", shown()));
            else
                Log::Info(line("OK", shown()));
            break;
        case 201:
            if (!debug) break;
            Log::Error("Typically incorrect version of application");
            Log::Error(line("Created", shown()));
            break;
        case 400:
            if (debug) Log::Error(line("BadRequest", shown()));
            break;
        case 403:
            if (!debug) break;
            Log::Error("Typically mismatch with the server SessionToken");
            Log::Error(line("Forbidden", shown()));
            break;
        case 404:
            if (debug)
                Log::Error("Typically incorrect username or password or webservice function " +
                           line("NotFound", shown()));
            break;
        case 406:
            if (debug) Log::Error(line("NotAcceptable", "Null model or SQL injection"));
            break;
        case 409:
            if (debug) Log::Warning(line("Conflict", CONFLICT_TEXT));
            break;
        case 500:
            if (debug) Log::Error("Typically error in data access layer, exception thrown");
            Log::Error(line("InternalServerError", shown()));
            break;
        default:
            break;
    }
}
}  // namespace

std::string WebserviceController::WEBSERVICELOCATION() {
    // Read from the settings on every call, so a changed base address applies from the next
    // request on.
    return engine::Settings::Current().ServiceBaseUrl + "/WebService/api/Master";
}

bool WebserviceController::IsGuestName(const std::string& name) {
    // Folds only the letters A to Z and then compares the whole name: "GUEST" and "Guest" match,
    // "guest1" does not.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower == "guest";
}

WebserviceController::WebserviceController()
    : GuestFunctions{"InsertIpPlatformVersionCheck", "GetPlayerScores", "GetZorbitScores",
                     // Reading a ranked list: public, and what the guest's high score menu shows.
                     "GetHighestScores", "GetLowestScores", "GetTenZorbitScores", "InsertDidiredi",
                     "InsertGuestLogin", "ValidatePlayer"} {}

void WebserviceController::OnCreate() {
    // From now on every JSON write or read without settings of its own uses the records' form;
    // the answer reader (Webservice::Models::FromJson) reads with the same rules.
    engine::InstallDefaultJsonSettings();
    EnableDebugging = false;
}

void WebserviceController::Reset() {
    // _QueriesRunning is not touched here, since it is a member of each component rather than
    // static.
    _Instance.Reset();
    _FailedAttempts = 0;
    _LastVersionCheckError.clear();
}

WebserviceController* WebserviceController::Instance() {
    // The search runs only while nothing is cached; a component already cached is returned without
    // checking again that it is active.
    if (!_Instance) {
        for (auto* c : engine::SceneObject::FindComponents<WebserviceController>())
            if (c->IsActiveAndEnabled()) {
                _Instance = c;
                break;
            }
    }
    return _Instance.Get();
}

void WebserviceController::OpenRequest(const std::string& functionName, const std::string& form,
                                       RequestHandler requestHandler) {
    StartRoutine(IOpenRequest(functionName, form, std::move(requestHandler)));
}

void WebserviceController::OpenRequest(const std::string& function, const std::string& model) {
    OpenRequest(function, model, RequestHandler{});
}

engine::Routine WebserviceController::IOpenRequest(std::string functionName, std::string form,
                                                   RequestHandler requestHandler) {
    return RunRequest(std::move(functionName), std::move(form), std::move(requestHandler),
                      Listing::UntilAnswered);
}

void WebserviceController::OpenRequestListedUntilOk(const std::string& functionName,
                                                    const std::string& form,
                                                    RequestHandler requestHandler) {
    StartRoutine(RunRequest(functionName, form, std::move(requestHandler), Listing::UntilOk));
}

// The parameters are taken by value because they must live in the coroutine's frame: the caller's
// strings may be gone by the time the answer resumes it.
engine::Routine WebserviceController::RunRequest(std::string functionName, std::string form,
                                                 RequestHandler requestHandler, Listing listing) {
    // A refused request has already had its callback when this returns true, and its name was
    // never listed, so there is nothing to remove before ending.
    if (RefusedBeforeSending(functionName, requestHandler)) {
        co_await engine::NextFrame();
        co_return;
    }
    const std::string url = WEBSERVICELOCATION() + "/" + functionName;
    if (EnableDebugging)
        Log::Info(fmt::format("Request({0}, {1}) : {2}", url, form.empty() ? "GET" : "POST",
                              Webservice::RedactSecrets(form)));

    // Listed before the send, so code that looks at the list right after OpenRequest already finds
    // the request there.
    _QueriesRunning.push_back(functionName);
    engine::net::HttpCall call = HttpClient::Shared().Send(BuildRequest(url, form));
    HttpResult result = co_await call;

    if (result.NetworkFailed) {
        NetworkFailure(requestHandler, result.Error);
        if (EnableDebugging) Log::Error(result.Error);
    } else {
        // The callback runs while the name is still listed, so a callback that inspects
        // _QueriesRunning sees its own request in it.
        Dispatch(functionName, url, requestHandler, result.Status,
                 Webservice::AnswerText(result.Body));
    }
    // Whatever the outcome, the request is no longer in flight: what waits for the list to
    // empty must not wait forever on a refused or lost one (a 200 has already left it).
    if (result.Status != 200 && listing == Listing::UntilAnswered)
        RemoveOne(_QueriesRunning, functionName);
}

bool WebserviceController::RefusedBeforeSending(const std::string& functionName,
                                                const RequestHandler& requestHandler) {
    // Nothing, a password least of all, goes to an address that is not HTTPS.
    if (auto problem = engine::ServiceAddressProblem(engine::Settings::Current())) {
        Log::Error(*problem);
        // A bad address is treated as a network failure, so without a NetworkError callback it
        // also counts towards going offline.
        NetworkFailure(requestHandler, *problem);
        return true;
    }
    bool guestMayCall = std::find(GuestFunctions.begin(), GuestFunctions.end(), functionName) !=
                        GuestFunctions.end();
    // For a guest, "GetHighestScores" is in the list and goes out, while "SendMail" is not and
    // stops here. The comparison is exact, so names must match in letter case.
    if (!guestMayCall && IsGuest(IOController::PlayerModel.get())) {
        Log::Error("Guest cannot make post requests. Function name: " + functionName);
        // The caller hears OK with code 0 and the text "guest" instead of a server answer; an OK
        // callback that needs to tell the two apart can test for the code 200.
        if (requestHandler.OK) requestHandler.OK(0, "guest");
        return true;
    }
    return false;
}

void WebserviceController::NetworkFailure(const RequestHandler& requestHandler,
                                          const std::string& error) {
    // A handler with its own NetworkError replaces the default entirely, so its failures never
    // advance _FailedAttempts.
    if (requestHandler.NetworkError)
        requestHandler.NetworkError(error);
    else
        DefaultNetworkError(error);
}

void WebserviceController::Dispatch(const std::string& functionName, const std::string& url,
                                    const RequestHandler& handler, long status,
                                    const std::string& text) {
    // A status outside the table is logged even without debugging, and goes to Otherwise alone.
    const StatusSlot* slot = SlotFor(status);
    if (!slot) {
        Log::Error("Unhandled response code on function: " + functionName);
        if (handler.Otherwise) handler.Otherwise(status, text);
        return;
    }
    LogAnswer(functionName, url, status, text, EnableDebugging);
    // The order matters: a callback of its own wins, even an empty action; then a 403 ends the
    // session without calling Otherwise; only then does Otherwise hear the remaining failures. A
    // 200 without an OK callback passes silently.
    if (const auto& callback = handler.*(slot->callback))
        callback(status, text);
    else if (status == 403)
        ForceOffline();  // the session is another login's now
    else if (status != 200 && handler.Otherwise)
        handler.Otherwise(status, text);
    if (status == 200) {
        RemoveOne(_QueriesRunning, functionName);
        _FailedAttempts = 0;
    }
}

void WebserviceController::DefaultNetworkError(const std::string& error) {
    // The test uses the count from before this failure. With a limit of 3, the first four failures
    // see 0, 1, 2 and 3 and pass; the fifth sees 4 and forces the game offline. The count then
    // restarts at 0.
    std::int32_t remembered = _FailedAttempts;
    ++_FailedAttempts;
    if (remembered > _MaxFailedAttepts) {
        ForceOffline();
        _FailedAttempts = 0;
    }
}

void WebserviceController::ForceOffline() {
    engine::net::Multiplayer::Disconnect();
    SceneController::ForcedOffline = true;
    SceneController::PlayerIsLoading = false;
    SceneController::PlayerIsValidated = false;
    // The flags above are set before this test, so they hold even when the login scene is already
    // showing and no scene change follows.
    if (SceneController::InLoginScreen()) return;
    // Prefers the scene controller on this same object, then one found anywhere, and loads the
    // scene directly only when there is none.
    SceneController* scene = GetComponent<SceneController>();
    if (!scene) scene = engine::SceneObject::FindComponent<SceneController>();
    if (scene)
        scene->SwitchSceneName("LoginScreen");
    else
        engine::Scenes::Load("LoginScreen");
}

engine::Routine WebserviceController::SetConnectingBackToFalse() {
    co_await engine::Seconds(1.0);
    RemoveOne(_QueriesRunning, "InsertIpPlatformVersionCheck");
}

// The lists are not emptied, so a second call acts on the same entries again. Entries whose
// reference is none are skipped.
void WebserviceController::TurnElementsBackOn() {
    for (auto& menu : _MenusToTurnOn)
        if (menu) menu->SetActive(true);
    for (auto& script : _ScriptsInScene)
        if (script) script->SetEnabled(true);
}

void WebserviceController::AddMenuToTurnOn(engine::SceneObject* menu) {
    _MenusToTurnOn.emplace_back(menu);
}
void WebserviceController::AddScriptToTurnOn(engine::Component* script) {
    _ScriptsInScene.emplace_back(script);
}
