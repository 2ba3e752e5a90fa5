/*
 * Builds the language menu: one label, a row of flag buttons and a frame around them. Each button
 * gets its own controller, and all controllers point at the same label, which is how they later
 * find one another. The handlers added here cover preview and selection; the controllers' OnStart
 * adds those for highlighting and switching.
 */
#include "screens/LanguageSelectionMenuLayout.h"

#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Sprite.h"
#include "engine/widgets/Tween.h"
#include "screens/LanguageSelectionMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

SceneObject* LanguageSelectionMenuLayout(SceneObject* parent,
                                         const std::vector<std::string>& languages) {
    auto* menu = SceneObject::Create("LanguageSelectionMenu", parent);
    menu->AddComponent<Panel>(Rect{0, 0, 1280, 720});
    auto* main = menu->AddComponent<LanguageSelectionMenuController>();
    auto* label = layout::Text("CurrentLanguageLabel", menu, {20, 20, 300, 30});
    main->CurrentLanguageLabel = label;

    float x = 20;
    for (const auto& language : languages) {
        Rect r{x, 60, 60, 40};
        // The controller gets the language back by cutting "Button" from this name, so the suffix
        // must stay.
        auto* o = SceneObject::Create(language + "Button", menu);
        o->AddComponent<Sprite>(r, "Flag" + language);
        o->AddComponent<BoxCollider>();
        auto* trigger = o->AddComponent<UIEventTrigger>();
        auto* grow = o->AddComponent<TweenScale>();
        grow->To = {1.2f, 1.2f, 1.0f};
        grow->Duration = 0.15f;
        auto* own = o->AddComponent<LanguageSelectionMenuController>();
        own->CurrentLanguageLabel = label;
        own->_LanguageName = language;
        Ref<UIEventTrigger> self(trigger);
        trigger->Add("onHoverOver", own, "DisplayLanguage", self);
        trigger->Add("onHoverOut", own, "RevertToOriginalLanguage");
        trigger->Add("", own, "SelectLanguage", self);
        // Buttons are 60 wide with a gap of 10. Four start at 20, 90, 160 and 230, leaving x at
        // 300; the frame then runs from 10 to 300, just past the last button's edge at 290.
        x += 70;
    }
    SceneObject::Create("Frame", menu)
        ->AddComponent<Sprite>(Rect{10, 55, x - 10, 50}, "LanguageFrame");
    return menu;
}
