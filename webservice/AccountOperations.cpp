// The account operations of the web-service client: the version check, login (with the shared
// guest account), loading the player, registration, password reset and change, and the upkeep
// calls that send the current player back. Every answer that carries a player replaces
// IOController::PlayerModel with a new record; none is edited once it is current.
#include <algorithm>
#include <memory>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "scene/SceneController.h"
#include "screens/LoginMenuController.h"
#include "screens/NewPlayerMenuController.h"
#include "storage/IOController.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "webservice/RequestBodies.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

using engine::Label;
using engine::Log;
using engine::Ref;
using Enumerations::Event;
using Vantor::PlayerModel;
namespace Models = Webservice::Models;

namespace {

constexpr const char* VERSION_CHECK = "InsertIpPlatformVersionCheck";

std::string Key(const char* name) {
    return std::string(WebserviceController::BASE_KEY) + name;
}

// Makes the label's object active and lets the label show the key's text.
void Show(const Ref<Label>& label, const char* name) {
    if (!label) return;
    label->Owner().SetActive(true);
    label->SetKey(Key(name));
}

void ShowInRed(const Ref<Label>& label, const char* name) {
    if (!label) return;
    Show(label, name);
    label->SetColor(engine::Color{1, 0, 0, 1});
}

// The answer text without the given characters at its ends (`ends`) or anywhere (otherwise).
std::string Strip(const std::string& text, std::string_view chars, bool endsOnly) {
    if (endsOnly) {
        auto first = text.find_first_not_of(chars);
        if (first == std::string::npos) return "";
        auto last = text.find_last_not_of(chars);
        return text.substr(first, last - first + 1);
    }
    std::string out;
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

void Publish(PlayerModel&& player) {
    IOController::PlayerModel = std::make_shared<PlayerModel>(std::move(player));
}

// The login ends without a player: the screen says why and may try again.
void LoginFailed(const Ref<Label>& label, const char* message) {
    Show(label, message);
    SceneController::PlayerIsLoading = false;
}
RequestHandler::StatusCallback ServerTrouble(const Ref<Label>& label) {
    return
        [label](std::int64_t, const std::string&) { LoginFailed(label, "Meridane Server Error"); };
}
std::function<void(const std::string&)> LostConnection(const Ref<Label>& label) {
    return [label](const std::string& error) {
        Log::Error("ERROR! No Internet: " + error);
        LoginFailed(label, "No Connection");
    };
}

// The registration form may be sent again.
void RegistrationRefused(const Ref<Label>& label, const char* message) {
    ShowInRed(label, message);
    NewPlayerMenuController::Validating = false;
}

std::string CurrentPlayerJson() {
    return IOController::PlayerModel ? Models::ToJson(*IOController::PlayerModel)
                                     : Models::ToJson(nullptr);
}

}  // namespace

void WebserviceController::InsertIpAndSetOnlineStatusToTrue(Ref<Label> errorLabel) {
    // The login screen calls this every frame while offline: one check at a time.
    if (std::find(_QueriesRunning.begin(), _QueriesRunning.end(), VERSION_CHECK) !=
        _QueriesRunning.end())
        return;
    Ref<WebserviceController> self(this);
    RequestHandler h;
    h.OK = [errorLabel](std::int64_t, const std::string&) {
        IOController::Online = true;
        _LastVersionCheckError.clear();
        if (errorLabel) errorLabel->Owner().SetActive(false);
    };
    h.BadRequest = [](std::int64_t, const std::string&) {
        if (auto login = MenuControl::LoginMenuController) login->IncorrectVersion();
    };
    h.InternalServerError = [errorLabel](std::int64_t, const std::string&) {
        Show(errorLabel, "Meridane Server Error");
    };
    h.NetworkError = [errorLabel, self](const std::string& error) {
        Show(errorLabel, "No Connection");
        // Tried again every second while offline: one line for a failure, not one a second.
        // The same failure may name other numbers ("after 0 ms", "after 1 ms"): those don't count.
        std::string kind = error;
        for (char& c : kind)
            if (c >= '0' && c <= '9') c = '#';
        if (kind != _LastVersionCheckError) {
            Log::Error("ERROR! Failed to get online: " + error);
            _LastVersionCheckError = kind;
        }
        if (self) self->StartRoutine(self->SetConnectingBackToFalse());
    };
    OpenRequestListedUntilOk(VERSION_CHECK, "", std::move(h));
}

void WebserviceController::ValidatePlayer(const std::string& playerName,
                                          const std::string& password, Ref<Label> warningLabel) {
    if (WebserviceController::IsGuestName(playerName)) {
        // The shared guest account plays on a local record; the service only hears of it.
        PlayerModel guest("guest");
        guest.Experience = 1;
        guest.CurrentEvent = Event::None;
        guest.PreviousEvents.push_back(Event::PlayerNameSelect);
        guest.PreviousEvents.push_back(Event::PasswordSelect);
        Publish(std::move(guest));
        SceneController::PlayerIsValidated = true;
        savedlogin::SwitchOff();
        InsertGuestLogin(warningLabel);
        return;
    }

    PlayerModel login;
    login.Password = password;
    login.PlayerName = playerName;
    login.Version = VERSION;
    Ref<WebserviceController> self(this);
    RequestHandler h;
    h.OK = [self, playerName, warningLabel](std::int64_t, const std::string& text) {
        PlayerModel player(playerName);
        player.SessionToken = Strip(text, "\"", true);
        Publish(std::move(player));
        if (self) self->GetPlayer(playerName, warningLabel, false);
    };
    h.Created = [self, playerName, warningLabel](std::int64_t, const std::string& text) {
        // Accepted with a reset password: the player chooses a new one next.
        PlayerModel player(playerName);
        player.SessionToken = Strip(text, "\\\"", false);
        Publish(std::move(player));
        if (self) self->GetPlayer(playerName, warningLabel, true);
    };
    h.NotFound = [warningLabel](std::int64_t, const std::string&) {
        if (warningLabel) {
            Show(warningLabel, "Incorrect username or password");
            if (auto loginMenu = MenuControl::LoginMenuController) loginMenu->FailedLoginAttempt();
        }
        SceneController::PlayerIsLoading = false;
    };
    h.InternalServerError = ServerTrouble(warningLabel);
    h.Otherwise = ServerTrouble(warningLabel);
    h.NetworkError = [warningLabel](const std::string& error) {
        Log::Error("ERROR! No Internet: " + error);
        LoginFailed(warningLabel, "No Connection");
    };
    OpenRequest("ValidatePlayer", Models::ToJson(login), std::move(h));
}

void WebserviceController::InsertGuestLogin(Ref<Label> warningLabel) {
    PlayerModel record;
    record.Version = VERSION;
    OpenRequest("InsertGuestLogin", Models::ToJson(record));
}

void WebserviceController::GetPlayer(const std::string& playerName, Ref<Label> warningLabel,
                                     bool resetPassword) {
    const auto& current = IOController::PlayerModel;
    Models::SessionTokenModel token(playerName, current ? current->SessionToken : "");
    Ref<WebserviceController> self(this);
    RequestHandler h;
    h.OK = [self, warningLabel, resetPassword](std::int64_t, const std::string& text) {
        std::optional<PlayerModel> player;
        try {
            player = Models::FromJson<PlayerModel>(text);
        } catch (const std::exception& e) {
            Log::Error(std::string("Error deserializing Player: ") + e.what());
            // Not left pending: the player sees it and may try again.
            LoginFailed(warningLabel, "Meridane Server Error");
            return;
        }
        if (resetPassword) std::erase(player->PreviousEvents, Event::PasswordSelect);
        Publish(std::move(*player));
        if (self) self->GetMiniGame(warningLabel);
    };
    h.BadRequest = ServerTrouble(warningLabel);
    // Refused here means the login failed, not that the session ended: no forced offline.
    h.Forbidden = ServerTrouble(warningLabel);
    h.Otherwise = ServerTrouble(warningLabel);
    h.NetworkError = LostConnection(warningLabel);
    OpenRequest("GetPlayer", Models::ToJson(token), std::move(h));
}

void WebserviceController::GetMiniGame(Ref<Label> warningLabel) {
    const auto& current = IOController::PlayerModel;
    Models::SessionTokenModel token(current ? current->PlayerName : "",
                                    current ? current->SessionToken : "");
    Ref<WebserviceController> self(this);
    RequestHandler h;
    auto confirmed = [self](std::int64_t, const std::string&) {
        SceneController::PlayerIsValidated = true;
        if (self) self->TurnElementsBackOn();
    };
    h.OK = confirmed;
    h.Conflict = confirmed;
    h.Forbidden = [self, warningLabel](std::int64_t, const std::string&) {
        LoginFailed(warningLabel, "Meridane Server Error");
        if (self) self->TurnElementsBackOn();
    };
    h.Otherwise = ServerTrouble(warningLabel);
    h.NetworkError = LostConnection(warningLabel);
    OpenRequest("GetMiniGame", Models::ToJson(token), std::move(h));
}

void WebserviceController::ResetPlayerPassword(const std::string& registeredTo,
                                               Ref<Label> warningLabel) {
    std::string body =
        Webservice::StringMembersJson({{"RegisteredTo", registeredTo}, {"Version", VERSION}});

    RequestHandler h;
    // The same message whether or not the address is known, so the form tells nobody which
    // addresses have accounts.
    auto handled = [warningLabel](std::int64_t, const std::string&) {
        Show(warningLabel, "Password reset email");
    };
    h.OK = handled;
    h.NotFound = handled;
    h.BadRequest = [warningLabel](std::int64_t, const std::string&) {
        Show(warningLabel, "Could not find email address");
        SceneController::PlayerIsLoading = false;
    };
    h.NetworkError = [warningLabel](const std::string& error) {
        Show(warningLabel, "There is no Internet");
        Log::Error("ERROR! Something failed clientside! : " + error);
        SceneController::PlayerIsLoading = false;
    };
    // A limit reached (429: mails per account an hour) or a server fault: the player is told
    // rather than left guessing.
    h.Otherwise = [warningLabel](std::int64_t code, const std::string&) {
        Show(warningLabel, code == 429 ? "Too many reset mails" : "Meridane Server Error");
    };
    OpenRequest("ResetDidirediPassword", body, std::move(h));
}

void WebserviceController::InsertPlayer(const std::string& email, const std::string& playerName,
                                        const std::string& password, Ref<Label> errorLabel) {
    PlayerModel record;
    record.Password = password;
    record.PlayerName = playerName;
    record.Version = VERSION;
    record.RegisteredTo = email;
    if (SceneController::InLoginScreen()) {
        record.PreviousEvents.push_back(Event::PlayerNameSelect);
        record.PreviousEvents.push_back(Event::PasswordSelect);
    } else if (IOController::PlayerModel) {
        // The current player's events go with the new account. The record lives only until
        // its JSON is written below, so sending the list as it is now is sharing it.
        record.PreviousEvents = IOController::PlayerModel->PreviousEvents;
    }

    Ref<WebserviceController> self(this);
    RequestHandler h;
    h.OK = [self, errorLabel](std::int64_t, const std::string& text) {
        // An unreadable answer leaves the current player, the menu and its colliders as they
        // were; the form says so and may be sent again.
        std::optional<PlayerModel> player;
        try {
            player = Models::FromJson<PlayerModel>(text);
        } catch (const std::exception& e) {
            Log::Error(std::string("Error deserializing Player: ") + e.what());
            RegistrationRefused(errorLabel, "Meridane Server Error");
            return;
        }
        Publish(std::move(*player));
        if (SceneController::InLoginScreen()) {
            if (auto login = MenuControl::LoginMenuController) {
                login->PlayLoginButtonClickAnimation();
                if (self) self->StartRoutine(login->LoadGame());
            }
        }
        Ref<SuperMenu> menu = MenuControl::NewPlayerMenu;
        if (!menu) return;
        if (auto* control = MenuControl::Instance()) control->CloseMenu(menu);
        if (menu)
            for (auto* collider : menu->Owner().GetComponentsInChildren<engine::Collider>(false))
                collider->SetEnabled(false);
    };
    auto refused = [errorLabel](const char* message) {
        return [errorLabel, message](std::int64_t, const std::string&) {
            RegistrationRefused(errorLabel, message);
        };
    };
    h.NotAcceptable = refused("Email already exists");
    h.Conflict = refused("Player already exists");
    h.InternalServerError = refused("Meridane Server Error");
    h.Otherwise = refused("Meridane Server Error");
    h.NetworkError = [errorLabel](const std::string& error) {
        Log::Error("ERROR! No Internet: " + error);
        RegistrationRefused(errorLabel, "No Connection");
    };
    OpenRequest("InsertDidiredi", Models::ToJson(record), std::move(h));
}

void WebserviceController::UpdatePlayerPassword(const std::string& newPassword,
                                                RequestHandler outcome) {
    const auto& current = IOController::PlayerModel;
    if (!current) {
        Log::Error("No current player whose password could be changed.");
        return;
    }
    PlayerModel record;
    record.PlayerName = current->PlayerName;
    record.Password = newPassword;
    record.SessionToken = current->SessionToken;
    OpenRequest("UpdatePlayerPassword", Models::ToJson(record), std::move(outcome));
}

void WebserviceController::UpdatePreviousEvent() {
    OpenRequest("UpdatePreviousEvent", CurrentPlayerJson());
}

void WebserviceController::CheckZorbitPlayer() {
    if (IOController::PlayerModel &&
        WebserviceController::IsGuestName(IOController::PlayerModel->PlayerName))
        return;
    // No Forbidden callback: a 403 (another session holds the token) ends this one.
    OpenRequest("UpdatePlayer", CurrentPlayerJson());
}
