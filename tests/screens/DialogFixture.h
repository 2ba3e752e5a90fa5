/*
 * Builds a small scene around the yes/no and alert dialogs and gives the tests short ways to press
 * keys and to read captions and click sounds. A test calls Build after SetUp; it loads the scene,
 * stores pointers to the menus in the fixture and runs one frame before it returns. Those pointers
 * belong to the scene built last, so they must not be used once another scene has replaced it.
 * Derived fixtures hang their own menus on the same manager through Build's `extra`.
 */
#pragma once
// A scene with the main camera (scene controller), the menu manager and the dialogs built as a
// scene would hold them, plus a plain menu to put on top of them.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/store/Settings.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "scene/SceneController.h"
#include "screens/AlertMenuController.h"
#include "screens/YesNoMenuController.h"
#include "storage/IOController.h"
#include "ui/MenuControl.h"
#include "ui/UiFixture.h"

class DialogTest : public UiTest {
protected:
    // One frame at 50 frames a second, 0.02 s.
    static constexpr float FRAME = 1.0f / 50.0f;
    MenuControl* control = nullptr;
    YesNoMenuController* yesNo = nullptr;
    AlertMenuController* alert = nullptr;
    SuperMenu* other = nullptr;
    engine::SceneObject* menus = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        // Gives an account change somewhere to arrive. The scene has no camera or menus, so a test
        // can check little more than its name there.
        engine::Scenes::Register("LoginScreen", [] { engine::SceneObject::Create("Empty"); });
    }
    void TearDown() override {
        // Settings are shared by the whole process, so whatever a test has put in, such as its own
        // store page, is taken out again here.
        engine::Settings::Set(engine::Settings::Defaults());
        UiTest::TearDown();
    }

    // A button with a caption label below it and a click sound.
    static UIEventTrigger* Captioned(const std::string& name, engine::Rect r,
                                     engine::SceneObject* parent) {
        auto* t = Button(name, r, parent);
        t->Owner().AddComponent<engine::AudioSource>();
        t->Owner().AddComponent<engine::Button>(r)->NormalSprite = name + "Normal";
        // The label is a child of the button, which is how Caption finds it.
        engine::SceneObject::Create("Caption", &t->Owner())->AddComponent<engine::Label>(r);
        return t;
    }
    static engine::Panel* MenuPanel(engine::SceneObject* o) {
        return o->AddComponent<engine::Panel>(engine::Rect{0, 0, 1280, 720});
    }

    // `extra` adds more of the scene (more menus under the manager, other objects).
    void Build(const std::function<void(engine::SceneObject* menus)>& extra = {},
               const std::string& name = "Arena", bool withAlert = true) {
        LoadScene(
            [&] {
                auto* camera = engine::SceneObject::Create("Main Camera");
                camera->SetTag("MainCamera");
                camera->AddComponent<SceneController>();
                menus = engine::SceneObject::Create("Menus");
                control = menus->AddComponent<MenuControl>();

                auto* y = engine::SceneObject::Create("YesNoMenu", menus);
                MenuPanel(y);
                yesNo = y->AddComponent<YesNoMenuController>();
                yesNo->YesButton = Captioned("Yes", {400, 400, 100, 50}, y);
                yesNo->NoButton = Captioned("No", {700, 400, 100, 50}, y);
                yesNo->YesNoLabel =
                    engine::SceneObject::Create("Question", y)
                        ->AddComponent<engine::Label>(engine::Rect{400, 300, 400, 50});
                yesNo->YesNoInputLabel =
                    engine::SceneObject::Create("Input", y)->AddComponent<engine::Label>();

                // Without the alert, `alert` keeps the value it had: null unless an earlier Build
                // of this fixture made one.
                if (withAlert) {
                    auto* a = engine::SceneObject::Create("AlertMenu", menus);
                    MenuPanel(a);
                    a->AddComponent<engine::BoxCollider>();
                    alert = a->AddComponent<AlertMenuController>();
                    alert->MenuButton = Captioned("Close", {600, 500, 100, 50}, a);
                    alert->MenuLabel =
                        engine::SceneObject::Create("Message", a)->AddComponent<engine::Label>();
                }

                auto* o = engine::SceneObject::Create("Other", menus);
                MenuPanel(o);
                other = o->AddComponent<SuperMenu>();
                // Runs last, so the camera, the manager and the dialogs already exist and `extra`
                // may look them up or change them, but still before the scene's first frame.
                if (extra) extra(menus);
            },
            name);
        Step(1, FRAME);
    }
    // Counts the plays since the button was created, so a test that clicks twice in one scene has
    // to expect the sum.
    static int Sounds(const engine::Ref<UIEventTrigger>& button) {
        return button->GetComponent<engine::AudioSource>()->PlayCount();
    }
    static std::string Caption(const engine::Ref<UIEventTrigger>& button) {
        return button->Owner().GetComponentInChildren<engine::Label>(true)->Text();
    }
    // A full key stroke over two frames. Confirm keys act on release, so the frame with the key
    // down must come first and the one after the release must run before the result is checked.
    void Release(engine::Key key) {
        engine::Input::PressKey(key);
        Step(1, FRAME);
        engine::Input::ReleaseKey(key);
        Step(1, FRAME);
    }
};
