/*
 * Builds the audio settings dialog under a parent object, with one helper making both sliders, and
 * hands the sliders and the close button to its controller.
 */
#include "screens/AudioSettingsMenuLayout.h"

#include "engine/widgets/Collider.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Slider.h"
#include "screens/AudioSettingsMenuController.h"
#include "screens/LayoutParts.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

// The caption starts 34 units above the slider and is 28 high, which leaves a gap of 6: for y =
// 320 it covers 286 to 314.
Slider* LabelledSlider(const std::string& name, SceneObject* parent, float y,
                       const std::string& key) {
    layout::Text(name + "Caption", parent, {440, y - 34, 400, 28}, key, 20);
    auto* o = SceneObject::Create(name, parent);
    auto* slider = o->AddComponent<Slider>(Rect{440, y, 400, 24});
    // Full volume is the position that stays when no preference has been saved.
    slider->SetValue(1);
    o->AddComponent<BoxCollider>();
    return slider;
}

}  // namespace

SceneObject* AudioSettingsMenuLayout(SceneObject* parent) {
    auto* menu = layout::Menu("AudioSettingsMenu", parent, false);
    auto* a = menu->AddComponent<AudioSettingsMenuController>();
    layout::Modal(menu, layout::DIALOG_DEPTH);
    layout::CenteredText("Title", menu, {440, 200, 400, 50}, "AudioSettingsMenu/Title", 32);
    a->MusicSlider = LabelledSlider("MusicSlider", menu, 320, "AudioSettingsMenu/Music");
    a->SfxSlider = LabelledSlider("SfxSlider", menu, 410, "AudioSettingsMenu/Effects");
    a->CloseButton = layout::Button("Close", menu, {565, 470, 150, 50}, "AudioSettingsMenu/Close");
    layout::PlaceClosed(menu);
    return menu;
}
