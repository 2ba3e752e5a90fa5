/*
 * Builds the widget trees of four dialogs and the navigation bar under a given parent. Each
 * builder makes a menu object, adds its controller, creates the child widgets and stores them in
 * that controller's fields, which tie the screen's behaviour to this layout. Dialogs also go
 * through layout::Modal before their children are made and layout::PlaceClosed after; the bar uses
 * neither. Rects are x, y, width, height with y growing downwards, and the dialogs are centred on
 * x = 640.
 */
#include "content/DialogLayouts.h"

#include "content/KeyboardFocus.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Sprite.h"
#include "screens/AlertMenuController.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/HighScoreMenuController.h"
#include "screens/LayoutParts.h"
#include "screens/NavigationMenuController.h"
#include "screens/YesNoMenuController.h"

using namespace engine;

namespace content {

namespace {

Label* Centered(const std::string& name, SceneObject* parent, Rect r, const std::string& key,
                int size = 22) {
    auto* l = layout::Text(name, parent, r, key, size);
    l->Align = TextAlign::Center;
    return l;
}

// The caption takes y - 34 to y - 6 and the slider y to y + 24, so rows closer than 58 overlap.
// With y = 320 the caption spans 286 to 314 and the slider ends at 344.
Slider* LabelledSlider(const std::string& name, SceneObject* parent, float y,
                       const std::string& key) {
    layout::Text(name + "Caption", parent, {440, y - 34, 400, 28}, key, 20);
    auto* o = SceneObject::Create(name, parent);
    auto* slider = o->AddComponent<Slider>(Rect{440, y, 400, 24});
    // Set before the slider is returned, so the controller's field receives it with this value
    // already in place.
    slider->SetValue(1);
    o->AddComponent<BoxCollider>();
    return slider;
}

}  // namespace

SceneObject* AlertMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("AlertMenu", parent, false);
    auto* alert = menu->AddComponent<AlertMenuController>();
    layout::Modal(menu, layout::ALERT_DEPTH);
    alert->MenuLabel = Centered("Message", menu, {400, 290, 480, 90}, "");
    alert->MenuButton = layout::Button("Close", menu, {565, 400, 150, 50}, "AlertMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}

SceneObject* YesNoMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("YesNoMenu", parent, false);
    auto* y = menu->AddComponent<YesNoMenuController>();
    layout::Modal(menu, layout::QUESTION_DEPTH);
    y->YesNoLabel = Centered("Question", menu, {340, 250, 600, 100}, "");
    y->YesNoInputLabel = Centered("Input", menu, {400, 350, 480, 30}, "", 18);
    // The pair spans 470 to 630 and 650 to 810, leaving a gap of 20 centred on 640; widening one
    // button means moving both.
    y->YesButton = layout::Button("Yes", menu, {470, 410, 160, 50}, "YesNoMenu/Yes");
    y->NoButton = layout::Button("No", menu, {650, 410, 160, 50}, "YesNoMenu/No");
    // Dialog points at the same controller whose button fields were filled just above.
    menu->AddComponent<KeyboardFocus>()->Dialog = y;
    layout::PlaceClosed(menu);
    return menu;
}

SceneObject* AudioSettingsMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("AudioSettingsMenu", parent, false);
    auto* a = menu->AddComponent<AudioSettingsMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    Centered("Title", menu, {440, 200, 400, 50}, "AudioSettingsMenu/Title", 32);
    a->MusicSlider = LabelledSlider("MusicSlider", menu, 320, "AudioSettingsMenu/Music");
    a->SfxSlider = LabelledSlider("SfxSlider", menu, 410, "AudioSettingsMenu/Effects");
    a->CloseButton = layout::Button("Close", menu, {565, 470, 150, 50}, "AudioSettingsMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}

SceneObject* HighScoreMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("HighscoreMenu", parent, false);
    auto* h = menu->AddComponent<HighScoreMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    Centered("Title", menu, {340, 110, 600, 50}, "HighscoreMenu/Title", 32);
    // The label parameters are references to the controller's own fields, so assigning them here
    // fills the controller directly. The index only serves to keep the two columns' object names
    // apart.
    auto column = [&](int index, float x, Ref<Label>& title, Ref<Label>& note, Ref<Label>& names,
                      Ref<Label>& scores) {
        std::string n = "HighScore" + std::to_string(index);
        // The note under the title keeps clear of it; the names column holds the empty list's
        // line in both languages.
        title = Centered(n + "Label", menu, {x, 164, 360, 36}, "", 24);
        note = Centered(n + "Note", menu, {x, 200, 360, 22}, "", 14);
        // Names and scores are two separate texts whose lines must pair up: both start at y 228 in
        // size 18, aligned to the top and unwrapped, since one wrapped name would push later names
        // off their scores. For x = 240, names span 250 to 490 and scores 490 to 590.
        names = layout::Text(n + "Names", menu, {x + 10, 228, 240, 322}, "", 18);
        names->VerticalAlign = TextVerticalAlign::Top;
        names->Wrap = false;
        scores = layout::Text(n + "Scores", menu, {x + 250, 228, 100, 322}, "", 18);
        scores->VerticalAlign = TextVerticalAlign::Top;
        scores->Align = TextAlign::Right;
        scores->Wrap = false;
    };
    // The columns cover 240 to 600 and 680 to 1040, mirrored about x = 640.
    column(1, 240, h->HighScore1Label, h->HighScore1Note, h->HighScore1Names, h->HighScore1Scores);
    column(2, 680, h->HighScore2Label, h->HighScore2Note, h->HighScore2Names, h->HighScore2Scores);
    h->LeftButton = layout::Button("Left", menu, {260, 580, 70, 50}, "HighscoreMenu/Previous");
    h->RightButton = layout::Button("Right", menu, {950, 580, 70, 50}, "HighscoreMenu/Next");
    h->CloseButton = layout::Button("Close", menu, {565, 580, 150, 50}, "HighscoreMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}

SceneObject* NavigationMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("NavigationMenu", parent, true);
    auto* n = menu->AddComponent<NavigationMenuController>();
    // The bar starts open, so the flag is set here to match.
    n->IsMenuOpen = true;
    n->AudioSettingsButton =
        layout::Button("AudioSettingsButton", menu, {20, 20, 170, 50}, "NavigationMenu/Audio");
    n->ChangeAccountButton = layout::Button("ChangeAccountButton", menu, {200, 20, 220, 50},
                                            "NavigationMenu/ChangeAccount");
    n->QuitButton = layout::Button("QuitButton", menu, {1140, 20, 120, 50}, "NavigationMenu/Quit");
    return menu;
}

}  // namespace content
