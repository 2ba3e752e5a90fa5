#pragma once
// The audio settings menu: music and sound-effects sliders that drive the mixer's "MusicVol" and
// "SoundEffectsVol" decibel parameters and are remembered across runs. Outside the login scene its
// colliders are off while it is closed (the navigation menu's button turns them on, the close
// button off again).
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Subscription.h"
#include "ui/SuperMenu.h"

namespace engine {
class Slider;
}
class UIEventTrigger;

class AudioSettingsMenuController : public SuperMenu {
public:
    engine::Ref<UIEventTrigger> CloseButton;
    engine::Ref<engine::Slider> MusicSlider;
    engine::Ref<engine::Slider> SfxSlider;

    // Below 0.01: -80 dB (silence); otherwise 40 v - 35 dB (-34.6 dB to +5 dB).
    static float VolumeToDecibels(float sliderValue);
    // A volume preference as text: "." as the decimal point, or "," as an earlier run may have
    // written it; none for anything else.
    static std::optional<float> ParseVolume(const std::string& text);
    // The saved slider value under `key` (text, or a number written by hand); none when missing.
    static std::optional<float> ReadVolume(const std::string& key);
    // Writes `value` under `key` with "." as the decimal point, whatever the locale.
    static void WriteVolume(const std::string& key, float value);

    void UpdateMusicVolume();
    void UpdateSfxVolume();
    void TurnOffCollider();

    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

protected:
    void OnStart() override;

private:
    void SetMixerLevel(const std::string& parameter, float sliderValue);
    // The sliders' change actions on this menu, ended with it.
    engine::Subscription _MusicChange, _SfxChange;
};
