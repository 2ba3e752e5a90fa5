#include "content/GameScenes.h"

#include <algorithm>

#include "content/DialogLayouts.h"
#include "content/GameSounds.h"
#include "content/InterfaceArt.h"
#include "content/RnDTimedTest.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/AlphaGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "media/VideoPlayerController.h"
#include "scene/FixResolution.h"
#include "scene/SceneController.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/HangarMenuLayout.h"
#include "screens/HighScoreMenuController.h"
#include "screens/LanguageSelectionMenuLayout.h"
#include "screens/LayoutParts.h"
#include "screens/LoginMenuLayout.h"
#include "screens/NewPlayerMenuLayout.h"
#include "screens/PasswordResetMenuLayout.h"
#include "screens/PasswordSelectMenuLayout.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"
#include "webservice/WebserviceController.h"

using namespace engine;

namespace content {

namespace {

// The intro movie and its skip button draw on a layer of their own, seen only by the movie's
// camera above the scene.
constexpr int MOVIE_LAYER = 5;
const Color SKY_COLOR{0.02f, 0.03f, 0.08f, 1};

void OnLayer(SceneObject& o, int layer) {
    o.SetLayer(layer);
    for (auto& child : o.Children()) OnLayer(*child, layer);
}

SceneController* MainCamera(bool withMovie) {
    auto* camera = SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    auto* view = camera->AddComponent<Camera>();
    view->Background = SKY_COLOR;
    view->CullingMask = ~(1u << MOVIE_LAYER);
    auto* scene = camera->AddComponent<SceneController>();
    scene->BackgroundMusic = MenuMusic();
    camera->AddComponent<WebserviceController>();
    camera->AddComponent<FixResolution>();

    // The fade between scenes: a black cover over everything, faded out by the controller.
    auto* fader = SceneObject::Create("Fader", camera);
    auto* group = fader->AddComponent<AlphaGroup>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT});
    group->SetDepth(100000);
    fader->AddComponent<Sprite>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT})
        ->SetColor(Color::Black());

    if (withMovie) {
        // The player has an object of its own, kept apart from the main camera.
        auto* intro = SceneObject::Create("Intro Movie", camera);
        auto* player = intro->AddComponent<VideoPlayer>();
        player->PlayOnStart = false;
        auto* movie = intro->AddComponent<VideoPlayerController>();
        // The logo lasts four seconds: skipping is offered once it has been seen for a moment.
        movie->SecondsUntilCanSkip = 1.5f;

        auto* movieCamera = SceneObject::Create("Movie Camera", camera);
        auto* mc = movieCamera->AddComponent<Camera>();
        mc->Depth = 50;
        mc->Background = Color::Black();
        mc->CullingMask = 1u << MOVIE_LAYER;
        movie->VideoCamera = mc;
        movieCamera->SetActive(false);

        auto* skip = SceneObject::Create("SkipButtonPanel", camera);
        movie->SkipButtonPanel =
            skip->AddComponent<Panel>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT});
        movie->SkipButton = layout::Button("SkipButton", skip, {1100, 640, 150, 50}, "Movie/Skip");
        ApplyTheme(*skip);
        OnLayer(*skip, MOVIE_LAYER);
        skip->SetActive(false);
    }
    return scene;
}

void Sky() {
    auto* sky = SceneObject::Create("Sky");
    sky->AddComponent<Panel>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT})->SetDepth(-1000);
    sky->AddComponent<Sprite>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT}, "SpaceSky");
}

// The middle of the screen where a menu's card may lie; the corners hold the small buttons.
bool InCardArea(const Rect& r) {
    return r.width > 0 && r.height > 0 && r.x >= 200 && r.x + r.width <= 1080 && r.y >= 60 &&
           r.y + r.height <= 680;
}

void Card(SceneObject& menu) {
    // A menu with a panel image of its own needs no card.
    for (auto* sprite : menu.GetComponentsInChildren<Sprite>(true))
        if (sprite->SpriteName() == "Panel") return;
    bool any = false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    float shift = 0;
    if (auto* panel = menu.GetComponent<Panel>()) shift = panel->Bounds().x;
    for (auto* e : menu.GetComponentsInChildren<Element>(true)) {
        if (&e->Owner() == &menu) continue;
        Rect r = e->Bounds();
        r.x -= shift;  // a closed menu waits off screen; its card is placed as if open
        if (!InCardArea(r)) continue;
        any = true;
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    }
    if (!any) return;
    const float pad = 36;
    auto* card = SceneObject::Create("Card", &menu);
    auto* sprite = card->AddComponent<Sprite>(
        Rect{x0 - pad + shift, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad}, "MenuPanel");
    sprite->SetDepth(-100);
}

void Finish(SceneObject* menus) {
    ApplyTheme(*menus);
    menus->AddComponent<MenuControl>();
}

}  // namespace

void ApplyControlStyle(Renderer& renderer) {
    auto& style = renderer.Style();
    style.frame = {0.55f, 0.62f, 0.78f, 1};
    style.fill = {0.05f, 0.07f, 0.13f, 1};
    style.accent = {1.0f, 0.6f, 0.2f, 1};
    style.text = {0.95f, 0.96f, 1, 1};
    style.selection = {1.0f, 0.6f, 0.2f, 0.4f};
}

void ApplyTheme(SceneObject& root) {
    for (auto* b : root.GetComponentsInChildren<engine::Button>(true)) {
        if (b->NormalSprite.empty()) continue;
        if (b->HoverSprite.empty()) b->HoverSprite = b->NormalSprite + "Hover";
        if (b->PressedSprite.empty()) b->PressedSprite = b->NormalSprite + "Pressed";
    }
    for (auto* s : root.GetComponentsInChildren<AudioSource>(true))
        if (!s->Clip) {
            s->Clip = ClickSound();
            s->Output = AudioGroup::Effects;
        }
    for (auto* menu : root.GetComponentsInChildren<SuperMenu>(true)) Card(menu->Owner());
}

void BuildLoginScreen() {
    RegisterInterfaceArt();
    MainCamera(true);
    Sky();
    auto* menus = SceneObject::Create("MenuControl");
    LanguageSelectionMenuLayout(menus, {"English", "Spanish"});
    LoginMenuLayout(menus);
    NewPlayerMenuLayout(menus);
    PasswordResetMenuLayout(menus);
    AudioSettingsMenuLayout(menus);
    AlertMenuLayout(menus);
    YesNoMenuLayout(menus);
    Finish(menus);
}

void BuildPasswordSelect() {
    RegisterInterfaceArt();
    MainCamera(false);
    Sky();
    auto* menus = SceneObject::Create("MenuControl");
    PasswordSelectMenuLayout(menus);
    AlertMenuLayout(menus);
    Finish(menus);
}

void BuildArena() {
    RegisterInterfaceArt();
    SceneController* scene = MainCamera(false);
    Sky();
    auto* hud = SceneObject::Create("Arena");
    hud->AddComponent<Panel>(Rect{0, 0, INTERFACE_WIDTH, INTERFACE_HEIGHT});
    auto* title = layout::Text("Title", hud, {340, 200, 600, 60}, "Arena/Title", 40);
    title->Align = TextAlign::Center;
    auto* hint = layout::Text("Hint", hud, {340, 270, 600, 40}, "Arena/Hint", 20);
    hint->Align = TextAlign::Center;
    auto* scores = layout::Button("HighScoresButton", hud, {540, 360, 200, 56}, "Arena/HighScores");
    // The door to the timed mini-game, once a scene of that name is registered.
    UIEventTrigger* door = nullptr;
    if (Scenes::Has("RnDTimedTest")) {
        door = layout::Button("RnDTimedTestDoor", hud, {540, 440, 200, 56}, "Arena/RnDTimedTest");
        door->Add("", scene, "SwitchSceneName", std::string("RnDTimedTest"));
    }

    auto* hangarButton = layout::Button("HangarButton", hud, {540, 520, 200, 56}, "Arena/Hangar");

    auto* menus = SceneObject::Create("MenuControl");
    NavigationMenuLayout(menus);
    auto* highScores = HighScoreMenuLayout(menus);
    auto* hangar = HangarMenuLayout(menus);
    AudioSettingsMenuLayout(menus);
    AlertMenuLayout(menus);
    YesNoMenuLayout(menus);
    ApplyTheme(*hud);
    ApplyTheme(*menus);
    auto* control = menus->AddComponent<MenuControl>();
    scores->Add("", control, "OpenMenu",
                Ref<SuperMenu>(highScores->GetComponent<HighScoreMenuController>()));
    scores->Add("", control, "PlayAudio", Ref<UIEventTrigger>(scores));
    if (door) door->Add("", control, "PlayAudio", Ref<UIEventTrigger>(door));
    hangarButton->Add("", control, "OpenMenu", Ref<SuperMenu>(hangar->GetComponent<SuperMenu>()));
    hangarButton->Add("", control, "PlayAudio", Ref<UIEventTrigger>(hangarButton));

    SceneObject::Create("Zorbit")->AddComponent<GetZorbitPlayerValidation>();
}

void RegisterGameScenes() {
    Scenes::Register("LoginScreen", [] { BuildLoginScreen(); });
    Scenes::Register("PasswordSelect", [] { BuildPasswordSelect(); });
    Scenes::Register("Arena", [] { BuildArena(); });
    RegisterRnDTimedTest();
}

}  // namespace content
