#pragma once
// The login scene as the account operations see it: the scene controller and the web-service
// client on the main camera, a menu manager with a login menu (a stand-in screen that counts
// what the callbacks ask of it) and a registration menu with colliders, and status labels.
#include <memory>
#include <string>

#include "PipelineFixture.h"
#include "engine/store/Preferences.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "screens/LoginMenuController.h"
#include "screens/NewPlayerMenuController.h"
#include "ui/MenuControl.h"
#include "world/Enumerations.h"

namespace account_test {

// Counts the calls the web-service callbacks make on the login screen.
class CountingLoginMenu : public LoginMenuController {
public:
    // Only what the callbacks call: none of the screen's own frame steps.
    void OnCreate() override {}
    void OnStart() override {}
    void OnFrame() override {}
    void IncorrectVersion() override { ++incorrectVersion; }
    void FailedLoginAttempt() override {
        LoginMenuController::FailedLoginAttempt();
        ++failedLogins;
    }
    void PlayLoginButtonClickAnimation() override { ++animations; }
    engine::Routine LoadGame() override {
        ++loadGamesStarted;
        co_await engine::NextFrame();
        ++loadGamesRun;
    }
    int incorrectVersion = 0, failedLogins = 0, animations = 0, loadGamesStarted = 0,
        loadGamesRun = 0;
};

class AccountTest : public pipeline_test::PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        LoadScene([this] { Build(); }, "LoginScreen");
        // The scene's own answers: nothing scripted answers 200 with an empty text.
        server->ScriptDefault({200, ""});
    }

    void Build() {
        colliders.clear();
        auto* camera = engine::SceneObject::Create("Main Camera");
        camera->AddComponent<SceneController>();
        web = camera->AddComponent<WebserviceController>();
        auto* menus = engine::SceneObject::Create("MenuControl");
        for (const char* name : {"LanguageSelectionMenu", "PasswordResetMenu"})
            engine::SceneObject::Create(name, menus)->AddComponent<SuperMenu>();
        login = engine::SceneObject::Create("LoginMenu", menus)->AddComponent<CountingLoginMenu>();
        auto* newPlayer = engine::SceneObject::Create("NewPlayerMenu", menus);
        newPlayer->AddComponent<NewPlayerMenuController>()->IsMenuOpen = true;
        for (const char* name : {"Submit", "Email"})
            colliders.push_back(
                engine::SceneObject::Create(name, newPlayer)->AddComponent<engine::BoxCollider>());
        menus->AddComponent<MenuControl>();
        label = engine::SceneObject::Create("Warning")->AddComponent<engine::Label>();
        label->Owner().SetActive(false);
    }

    // The requests the server has received, by function name, in order.
    std::vector<std::string> Functions() const {
        std::vector<std::string> out;
        for (auto& r : server->Received()) out.push_back(r.Function);
        return out;
    }
    std::string BodyOf(const std::string& function) const {
        for (auto& r : server->Received())
            if (r.Function == function) return r.Body;
        ADD_FAILURE() << "no " << function << " request";
        return "";
    }
    // Steps until the server has seen `count` requests and a few frames more, so that anything
    // sent after them would have arrived too.
    void Settle(std::size_t count) {
        EXPECT_TRUE(RunUntilReal([&] { return server->ReceivedCount() >= count; }, 20));
        RunUntilReal([] { return false; }, 0.3);
    }
    // A player answer as the service writes it.
    static std::string PlayerAnswer(const std::string& name, const std::string& events) {
        return R"({"$type":"Vantor.PlayerModel, Vantor","PlayerName":")" + name +
               R"(","Credits":42,"SessionToken":"from-record","PreviousEvents":)" + events + "}";
    }

    engine::Ref<CountingLoginMenu> login;
    engine::Ref<engine::Label> label;
    std::vector<engine::Ref<engine::BoxCollider>> colliders;
};

}  // namespace account_test
