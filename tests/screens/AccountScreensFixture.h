#pragma once
// The account flow's scenes built from the screens' layouts: the login scene (language
// selection, login, registration and password-reset menus, the alert and yes/no dialogs), the
// password choice and an arena that keeps the session checked. A test drives them only through
// input: clicks on the objects, typed text and keys. The service is the reference service in
// this process, or the scriptable test server.
#include <algorithm>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "LiveService.h"
#include "TestServer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/net/Multiplayer.h"
#include "engine/store/Preferences.h"
#include "engine/store/Settings.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/SpriteSequence.h"
#include "engine/widgets/TextInput.h"
#include "engine/widgets/Toggle.h"
#include "scene/SceneController.h"
#include "screens/AlertMenuController.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/LanguageSelectionMenuController.h"
#include "screens/LanguageSelectionMenuLayout.h"
#include "screens/LayoutParts.h"
#include "screens/LoginMenuController.h"
#include "screens/LoginMenuLayout.h"
#include "screens/NewPlayerMenuController.h"
#include "screens/NewPlayerMenuLayout.h"
#include "screens/PasswordResetMenuController.h"
#include "screens/PasswordResetMenuLayout.h"
#include "screens/PasswordSelectMenuController.h"
#include "screens/PasswordSelectMenuLayout.h"
#include "screens/TextRules.h"
#include "screens/YesNoMenuController.h"
#include "service/WebService.h"
#include "storage/IOController.h"
#include "storage/SavedLogin.h"
#include "ui/MenuControl.h"
#include "ui/UiFixture.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

class AccountScreensTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        _saved = engine::Settings::Current();
        engine::Localization::SetLanguage("English");
        engine::Scenes::Register("LoginScreen", [this] { BuildLogin(); });
        engine::Scenes::Register("PasswordSelect", [] { BuildPasswordSelect(); });
        arenaLoads = 0;
        engine::Scenes::Register("Arena", [] {
            ++arenaLoads;
            BuildArena();
        });
    }
    void TearDown() override {
        UiTest::TearDown();
        live.reset();
        server.reset();
        engine::Settings::Set(_saved);
    }

    // The process state of a program that has just started (the preferences stay on disk).
    static void FreshRun() {
        SceneController::ResetStatics();
        IOController::Reset();
        WebserviceController::Reset();
        NewPlayerMenuController::Validating = false;
    }

    // Registers a player straight with the service, past its first choices, as another device
    // would.
    void RegisterElsewhere(const std::string& name, const std::string& password,
                           const std::string& email) {
        Vantor::PlayerModel record;
        record.PlayerName = name;
        record.Password = password;
        record.RegisteredTo = email;
        record.Version = WebserviceController::VERSION;
        record.PreviousEvents = {Enumerations::Event::PlayerNameSelect,
                                 Enumerations::Event::PasswordSelect};
        std::string answer;
        ASSERT_EQ(live->Post("InsertDidiredi", Webservice::Models::ToJson(record), &answer), 200)
            << answer;
    }

    // The reference service, in this process on a free loopback port.
    void StartService() {
        live = std::make_unique<testing_support::LiveService>(DataDir() / "service", 4);
    }
    void StartTestServer() {
        server = std::make_unique<testing_support::TestServer>();
        server->UseAsService();
        server->ScriptDefault({200, ""});
    }

    // The scene's main camera: the scene controller and the web-service client.
    static void Camera() {
        auto* camera = engine::SceneObject::Create("Main Camera");
        camera->SetTag("MainCamera");
        camera->AddComponent<SceneController>();
        camera->AddComponent<WebserviceController>();
    }
    void BuildLogin() {
        Camera();
        auto* menus = engine::SceneObject::Create("MenuControl");
        LanguageSelectionMenuLayout(menus, {"English", "German", "French"});
        LoginMenuLayout(menus);
        NewPlayerMenuLayout(menus);
        PasswordResetMenuLayout(menus);

        auto* alert = layout::Menu("AlertMenu", menus, false);
        auto* a = alert->AddComponent<AlertMenuController>();
        alert->AddComponent<engine::BoxCollider>();
        a->MenuLabel = layout::Text("Message", alert, {400, 300, 480, 60});
        a->MenuButton = layout::Button("Close", alert, {565, 400, 150, 50}, "");
        layout::PlaceClosed(alert);

        auto* yesNo = layout::Menu("YesNoMenu", menus, false);
        auto* y = yesNo->AddComponent<YesNoMenuController>();
        y->YesNoLabel = layout::Text("Question", yesNo, {400, 300, 480, 60});
        y->YesNoInputLabel = layout::Text("Input", yesNo, {400, 360, 480, 30});
        y->YesButton = layout::Button("Yes", yesNo, {480, 420, 150, 50}, "");
        y->NoButton = layout::Button("No", yesNo, {650, 420, 150, 50}, "");
        layout::PlaceClosed(yesNo);

        menus->AddComponent<MenuControl>();
        if (extraLogin) extraLogin();
    }
    static void BuildPasswordSelect() {
        Camera();
        auto* menus = engine::SceneObject::Create("MenuControl");
        PasswordSelectMenuLayout(menus);
        menus->AddComponent<MenuControl>();
    }
    static void BuildArena() {
        Camera();
        engine::SceneObject::Create("Zorbit")->AddComponent<GetZorbitPlayerValidation>();
    }

    // Starts the program at the login scene and steps its first frames; without `intro`, as if
    // the intro movie had been seen on an earlier visit.
    void StartAtLogin(bool intro = false) {
        if (!intro) IOController::JustLoggedIn = false;
        engine::Scenes::Load("LoginScreen");
        Step(2);
    }

    static LoginMenuController& Login() { return *MenuControl::LoginMenuController; }
    static NewPlayerMenuController& NewPlayer() { return *MenuControl::NewPlayerMenuController; }
    static PasswordResetMenuController& Reset() {
        return *MenuControl::PasswordResetMenuController;
    }
    static PasswordSelectMenuController& Select() {
        return *MenuControl::PasswordSelectMenuController;
    }

    static engine::Vector2 CenterOfObject(const engine::SceneObject& o) {
        auto* e = engine::Element::MainOf(o);
        return e ? e->Center() : engine::Vector2{};
    }
    template <class C>
    void ClickOn(const C& c) {
        Click(CenterOfObject(c->Owner()));
        Step(12);  // menus slide in and out in 0.2 s
    }
    // Clicks the input (selecting it), takes away what it holds and types `text`.
    void TypeInto(const engine::Ref<engine::TextInput>& input, const std::string& text) {
        Click(CenterOfObject(input->Owner()));
        ASSERT_EQ(engine::InputDispatcher::Selected(), input->OwnerPtr()) << input->Name();
        while (!input->Value().empty()) {
            engine::Input::TapKey(engine::Key::Backspace);
            Step();
        }
        engine::Input::TypeText(text);
        Step();
        ASSERT_EQ(input->Value(), text);
    }
    void Tap(engine::Key key) {
        engine::Input::PressKey(key);
        Step();
        engine::Input::ReleaseKey(key);
        Step();
    }
    bool WaitReal(const std::function<bool()>& done, double seconds = 20) {
        return RunUntilReal(done, seconds);
    }
    bool Online() {
        return WaitReal([] { return IOController::Online; });
    }
    // The scene controller waits 2.5 s before leaving the login scene.
    bool ArriveIn(const std::string& scene) {
        return WaitReal([&] { return engine::Scenes::ActiveName() == scene; }, 30);
    }

    // Logs in with the login screen's inputs and its rocket.
    void LogIn(const std::string& name, const std::string& password) {
        TypeInto(Login().PlayerName, name);
        TypeInto(Login().Password, password);
        ClickOn(Login().RocketButton);
    }

    // Another device logging in with the same account, outside the game.
    int LoginElsewhere(const std::string& name, const std::string& password) {
        return live->LoginElsewhere(name, password);
    }
    // How many requests of this function the service has answered.
    std::size_t Answered(const std::string& function) { return live->AnsweredCount(function); }
    std::string TemporaryPasswordFromOutbox() { return live->TemporaryPasswordFromOutbox(); }

    std::function<void()> extraLogin;
    static inline int arenaLoads = 0;
    std::unique_ptr<testing_support::LiveService> live;
    std::unique_ptr<testing_support::TestServer> server;

private:
    engine::SettingsValues _saved;
};
