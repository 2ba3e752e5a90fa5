#include "content/GameScenes.h"

#include <algorithm>

#include "content/GameSounds.h"
#include "content/InterfaceArt.h"
#include "content/KeyboardFocus.h"
#include "content/RnDTimedTest.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/AlphaGroup.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/TextInput.h"
#include "media/VideoPlayerController.h"
#include "scene/FixResolution.h"
#include "scene/MusicManager.h"
#include "scene/SceneController.h"
#include "screens/AlertMenuLayout.h"
#include "screens/AudioSettingsMenuLayout.h"
#include "screens/GetZorbitPlayerValidation.h"
#include "screens/HangarMenuLayout.h"
#include "screens/HighScoreMenuController.h"
#include "screens/HighScoreMenuLayout.h"
#include "screens/LanguageSelectionMenuLayout.h"
#include "screens/LayoutParts.h"
#include "screens/LoggedInLabel.h"
#include "screens/LoginMenuLayout.h"
#include "screens/NavigationMenuLayout.h"
#include "screens/NewPlayerMenuLayout.h"
#include "screens/PasswordResetMenuLayout.h"
#include "screens/PasswordSelectMenuLayout.h"
#include "screens/YesNoMenuController.h"
#include "screens/YesNoMenuLayout.h"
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

// Walks the subtree as it stands at the call. Children added later keep their own layer, so call
// this once the branch is complete.
void OnLayer(SceneObject& o, int layer) {
    o.SetLayer(layer);
    for (auto& child : o.Children()) OnLayer(*child, layer);
}

// The first scene's music, made and started once its first frame has been shown: eight seconds
// of synthesis would otherwise hold that frame back, and the scene fades in from black anyway.
class MusicAfterFirstFrame : public Component {
protected:
    void OnStart() override { _startFrame = Time::Frame(); }
    void OnFrame() override {
        if (Time::Frame() <= _startFrame) return;
        SetEnabled(false);
        auto* scene = GetComponent<SceneController>();
        if (!scene) return;
        scene->BackgroundMusic = MenuMusic();
        if (!scene->MoviePlaying) ::MusicManager::PlayMusic(scene->BackgroundMusic, true);
    }

private:
    std::uint64_t _startFrame = 0;
};

SceneController* MainCamera(bool withMovie) {
    auto* camera = SceneObject::Create("Main Camera");
    camera->SetTag("MainCamera");
    auto* view = camera->AddComponent<Camera>();
    view->Background = SKY_COLOR;
    view->CullingMask = ~(1u << MOVIE_LAYER);
    auto* scene = camera->AddComponent<SceneController>();
    // Later scenes go on with the same music, so it is theirs from the start.
    if (auto music = MenuMusicIfMade())
        scene->BackgroundMusic = music;
    else
        camera->AddComponent<MusicAfterFirstFrame>();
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
        // Over the login menu and its screen blocker, or the pointer finds the blocker first
        // and the button never lights up under it.
        movie->SkipButtonPanel->SetDepth(100000);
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
    // The whole rectangle must fit. The skip button's {1100, 640, 150, 50} would end at x = 1250,
    // past 1080, and be left out, while {540, 360, 200, 56} lies inside.
    return r.width > 0 && r.height > 0 && r.x >= 200 && r.x + r.width <= 1080 && r.y >= 60 &&
           r.y + r.height <= 680;
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

Rect Union(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width),
          y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

const Panel* PanelOf(const SceneObject& o) {
    return o.GetComponentInParent<Panel>(true);
}

// Where an element lies with its menu open: a closed menu waits off screen.
Rect AsIfOpen(const Element& e) {
    Rect r = e.Bounds();
    if (const auto* p = PanelOf(e.Owner())) r.x -= p->Bounds().x;
    return r;
}

// What a player reads or points at on the screens below a dialog: texts, typed values and
// clickable pictures.
bool Seen(const Element& e) {
    if (dynamic_cast<const Label*>(&e) || dynamic_cast<const TextInput*>(&e)) return true;
    return dynamic_cast<const Sprite*>(&e) && e.Owner().GetComponent<BoxCollider>();
}

// A dialog's card grows over every part of the screen below (the menus drawn at depth 0) that
// it would otherwise cut in two, so that nothing of it shows half under the card's edge.
Rect Cover(const SceneObject& menu, Rect card) {
    const auto* own = menu.GetComponent<Panel>();
    const int depth = own ? own->Depth() : 0;
    if (depth <= 0) return card;
    std::vector<Rect> below;
    for (auto* e : SceneObject::FindComponents<Element>(true)) {
        if (e->Owner().IsDescendantOf(&menu) || &e->Owner() == &menu || !Seen(*e)) continue;
        const auto* p = PanelOf(e->Owner());
        if (p && p->Depth() != 0) continue;
        Rect r = AsIfOpen(*e);
        if (InCardArea(r)) below.push_back(r);
    }
    const float pad = 16;
    for (bool grew = true; grew;) {
        grew = false;
        for (const Rect& r : below)
            if (Overlap(card, r) && !Inside(r, card)) {
                card = Union(card, {r.x - pad, r.y - pad, r.width + 2 * pad, r.height + 2 * pad});
                grew = true;
            }
    }
    return card;
}

void Card(SceneObject& menu) {
    float shift = 0;
    if (auto* panel = menu.GetComponent<Panel>()) shift = panel->Bounds().x;
    // A menu with a panel image of its own needs no card; a dialog's image still covers what
    // it would cut.
    for (auto* sprite : menu.GetComponentsInChildren<Sprite>(true))
        if (sprite->SpriteName() == "Panel") {
            Rect r = sprite->Bounds();
            r.x -= shift;
            r = Cover(menu, r);
            r.x += shift;
            sprite->SetBounds(r);
            return;
        }
    bool any = false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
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
    Rect r = Cover(menu, {x0 - pad, y0 - pad, x1 - x0 + 2 * pad, y1 - y0 + 2 * pad});
    r.x += shift;
    auto* card = SceneObject::Create("Card", &menu);
    auto* sprite = card->AddComponent<Sprite>(r, "MenuPanel");
    sprite->SetDepth(-100);
}

// For scenes whose buttons need no wiring to the menu control. The arena does these steps itself
// because it needs the control's pointer.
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
    // The focus ring shows which button Return would press.
    for (auto* dialog : root.GetComponentsInChildren<YesNoMenuController>(true))
        if (!dialog->GetComponent<KeyboardFocus>())
            dialog->Owner().AddComponent<KeyboardFocus>()->Dialog = dialog;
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
    // In the top bar beside Quit, where no dialog's card reaches: at the bottom corner the
    // hangar's card cut a long name in two.
    auto* loggedIn = layout::Text("LoggedIn", hud, {440, 20, 680, 50}, "", 20);
    loggedIn->Align = TextAlign::Right;
    loggedIn->VerticalAlign = TextVerticalAlign::Middle;
    loggedIn->Owner().AddComponent<LoggedInLabel>();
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
