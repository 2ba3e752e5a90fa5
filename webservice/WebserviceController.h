#pragma once
// The scene's gateway to the game's web service. Every web-service operation builds a body text
// and a RequestHandler and hands both to OpenRequest; the request routine sends it (GET for an
// empty body, POST otherwise), keeps the names in flight in _QueriesRunning, and calls the one
// callback that matches the answer's status. It also owns the recovery from a lost connection
// or an expired session: counting network failures and forcing the game offline.
//
// One lives in each scene that talks to the service, on the scene controller's object; it is
// not kept across scene loads. A request whose component is destroyed first is abandoned and
// none of its callbacks runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

// Callbacks keyed by outcome; all absent when made. At most one runs per request.
struct RequestHandler {
    using StatusCallback = std::function<void(std::int64_t code, const std::string& text)>;

    std::function<void(const std::string& error)> NetworkError;  // no HTTP answer
    StatusCallback OK;                                           // 200 (and the guest rule)
    StatusCallback Created;                                      // 201
    StatusCallback BadRequest;                                   // 400
    StatusCallback Forbidden;                                    // 403
    StatusCallback NotFound;                                     // 404
    StatusCallback NotAcceptable;                                // 406
    StatusCallback Conflict;                                     // 409
    StatusCallback InternalServerError;                          // 500
    // Any other answer but 200 that has no callback of its own above (a 403 without Forbidden
    // still forces the game offline): what a screen waiting on the answer needs to hear of.
    StatusCallback Otherwise;
};

class WebserviceController : public engine::Component {
public:
    static constexpr const char* VERSION = "0.9.42";
    static constexpr const char* BASE_KEY = "DatabaseController/";
    // The service root: the configured base address followed by "/WebService/api/Master".
    static std::string WEBSERVICELOCATION();

    // A callback that does nothing, for either kind of slot; as Forbidden it keeps a 403 from
    // forcing the game offline.
    struct EmptyActionType {
        void operator()(std::int64_t, const std::string&) const {}
        void operator()(const std::string&) const {}
    };
    static constexpr EmptyActionType EmptyAction{};

    WebserviceController();

    // The shared account "guest", in any letter case (the guest rule and the account operations).
    static bool IsGuestName(const std::string& name);

    // The cached component, or the first active one in the loaded scenes; may be none.
    static WebserviceController* Instance();
    // Back to a fresh run's state: no cached component, no network failure counted.
    static void Reset();

    // Starts the request routine on this component. Its first step (URL, headers, the guest
    // rule, the name added to _QueriesRunning, the send) has happened when this returns.
    void OpenRequest(const std::string& functionName, const std::string& form,
                     RequestHandler requestHandler);
    void OpenRequest(const std::string& function, const std::string& model);
    // The request routine itself.
    engine::Routine IOpenRequest(std::string functionName, std::string form,
                                 RequestHandler requestHandler);

    // The list itself: names of the functions sent and not yet answered. A name leaves when its
    // answer has been dispatched, whatever the status, or when the request failed on the
    // network; only the version check keeps its name after a failure (see below).
    std::vector<std::string>& GetQueriesRunning() { return _QueriesRunning; }

    // Ends the session: leaves multiplayer, sets the forced-offline flag, clears the login flags
    // and returns to the login scene unless it is already the active one.
    void ForceOffline();
    // What a network failure does when the request has no NetworkError callback.
    void DefaultNetworkError(const std::string& error);
    // Waits 1 second, then lets the version check try again.
    engine::Routine SetConnectingBackToFalse();
    // Activates the menus and then enables the components registered to come back.
    void TurnElementsBackOn();
    void AddMenuToTurnOn(engine::SceneObject* menu);
    void AddScriptToTurnOn(engine::Component* script);

    // Account operations (AccountOperations.cpp). Each returns at once; its effects arrive
    // through the callbacks. A label that is none is left alone.
    void InsertIpAndSetOnlineStatusToTrue(engine::Ref<engine::Label> errorLabel);
    void ValidatePlayer(const std::string& playerName, const std::string& password,
                        engine::Ref<engine::Label> warningLabel);
    void InsertGuestLogin(engine::Ref<engine::Label> warningLabel);
    void GetPlayer(const std::string& playerName, engine::Ref<engine::Label> warningLabel,
                   bool resetPassword);
    void GetMiniGame(engine::Ref<engine::Label> warningLabel);
    void ResetPlayerPassword(const std::string& registeredTo,
                             engine::Ref<engine::Label> warningLabel);
    void InsertPlayer(const std::string& email, const std::string& playerName,
                      const std::string& password, engine::Ref<engine::Label> errorLabel);
    // `outcome` hears how the service took it (a screen that waits on it); none: no callbacks.
    void UpdatePlayerPassword(const std::string& newPassword, RequestHandler outcome = {});
    void UpdatePreviousEvent();
    void CheckZorbitPlayer();

    // Score, mail and upload operations (ScoreOperations.cpp).
    void InsertHighScore(const std::string& statistic, const std::string& score);
    void InsertHighScoreOriginal(const std::string& statistic, const std::string& score);
    void GetPlayerScores(const std::string& statistic, engine::Ref<engine::Label> namesLabel,
                         engine::Ref<engine::Label> scoreLabel, bool lowest, bool login);
    void GetHighScores(const std::string& statistic, engine::Ref<engine::Label> namesLabel,
                       engine::Ref<engine::Label> scoreLabel, bool lowest);
    // The returned function yields none until the 200 answer has arrived, then its items.
    using ScoreListReader = std::function<std::optional<std::vector<std::string>>()>;
    ScoreListReader GetZorbitHighScores(const std::string& statistic);
    void SendMail(const std::string& email, const std::string& subject, const std::string& body);
    // `image` holds the file's bytes.
    void UploadImage(const std::string& userName, const std::string& image,
                     const std::string& filename);

    // Functions the shared guest account may call.
    std::vector<std::string> GuestFunctions;
    // Logs requests and answers (secrets shown as ***); cleared when the component is created.
    bool EnableDebugging = false;

    // Network failures counted since the last answer with status 200; the one after
    // _MaxFailedAttepts + 1 of them forces the game offline.
    static std::int32_t _FailedAttempts;
    static constexpr std::int32_t _MaxFailedAttepts = 3;
    // The version check's last failure logged: the same one again, a second later, is not.
    static std::string _LastVersionCheckError;

protected:
    void OnCreate() override;

private:
    enum class Listing {
        UntilAnswered,  // the name leaves _QueriesRunning with any answer or failure
        UntilOk,        // only a 200 answer removes it; a failure leaves it for the caller
    };
    // The version check keeps its name listed after a failure: it is not repeated after a
    // refusal, and SetConnectingBackToFalse lets it go again a second after a network failure.
    void OpenRequestListedUntilOk(const std::string& functionName, const std::string& form,
                                  RequestHandler requestHandler);
    engine::Routine RunRequest(std::string functionName, std::string form,
                               RequestHandler requestHandler, Listing listing);
    // A bad service address or the guest rule ends the request before it is sent.
    bool RefusedBeforeSending(const std::string& functionName,
                              const RequestHandler& requestHandler);
    void NetworkFailure(const RequestHandler& requestHandler, const std::string& error);
    void Dispatch(const std::string& functionName, const std::string& url,
                  const RequestHandler& handler, long status, const std::string& text);

    std::vector<std::string> _QueriesRunning;
    std::vector<engine::Ref<engine::SceneObject>> _MenusToTurnOn;
    std::vector<engine::Ref<engine::Component>> _ScriptsInScene;

    static engine::Ref<WebserviceController> _Instance;
};
