/*
 * Ties two sliders to mixer levels and saved preferences. OnStart binds the change actions before
 * it loads the saved values, so a change raised by loading takes the same path as one made by the
 * player. That path sets the mixer in decibels and writes the raw slider value back as text. The
 * scene decides the rest: the login screen passes the music volume to its movie, other scenes
 * switch colliders off.
 */
#include "screens/AudioSettingsMenuController.h"

#include <charconv>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/FloatText.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Preferences.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Slider.h"
#include "scene/SceneController.h"
#include "ui/MenuControl.h"
#include "ui/UIEventTrigger.h"

using namespace engine;

namespace {

// Every scene's "AudioSettingsMenu" fills MenuControl::AudioSettingsMenuController.
[[maybe_unused]] const bool AUDIO_SETTINGS_REGISTERED = MenuControl::RegisterControllerSlot(
    "AudioSettingsMenu", MenuControl::AudioSettingsMenuController);

}  // namespace

namespace {
const char* const MUSIC = "MusicVol";
const char* const EFFECTS = "SoundEffectsVol";
}  // namespace

// At 0.5 the result is 40 x 0.5 - 35 = -15 dB. Without the cut below 0.01, a slider at 0 would
// still give -35 dB.
float AudioSettingsMenuController::VolumeToDecibels(float v) {
    return v < 0.01f ? -80.0f : 40.0f * v - 35.0f;
}

std::optional<float> AudioSettingsMenuController::ParseVolume(const std::string& text) {
    std::string s = text;
    // One separator at most; a "," is the decimal point of the device that wrote it.
    if (s.find(',') != std::string::npos) {
        // "0,75" goes on as "0.75", while "1.000,5" and "0,7,5" give none, since their decimal
        // point would be ambiguous.
        if (s.find('.') != std::string::npos || s.find(',') != s.rfind(',')) return std::nullopt;
        s[s.find(',')] = '.';
    }
    float value = 0;
    const char* end = s.data() + s.size();
    auto [at, ec] = engine::NumberFromChars(s.data(), end, value);
    // The whole text must be one finite number: "0.5x" stops before its end and is refused. The
    // range is not checked here, so "7" comes back as 7.
    if (ec != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<float> AudioSettingsMenuController::ReadVolume(const std::string& key) {
    // Text decides when there is any: if it does not parse, the result is none and the number form
    // is not tried.
    if (auto text = Preferences::GetString(key)) return ParseVolume(*text);
    return Preferences::GetFloat(key);
}

void AudioSettingsMenuController::WriteVolume(const std::string& key, float value) {
    char buf[32];
    auto r = engine::NumberToChars(buf, buf + sizeof buf, value);
    // The string is built from the range up to r.ptr, so the buffer needs no terminating zero.
    Preferences::SetString(key, std::string(buf, r.ptr));
}

void AudioSettingsMenuController::OnStart() {
    auto* control = MenuControl::Instance();
    if (CloseButton) {
        CloseButton->Add("", control, "CloseMenu", Ref<SuperMenu>(this));
        CloseButton->Add("", control, "PlayAudio", CloseButton);
        CloseButton->Add("", this, "TurnOffCollider");
    }
    if (MusicSlider)
        _MusicChange = MusicSlider->OnChange.Add(Ref<Component>(this), "UpdateMusicVolume");
    if (SfxSlider) _SfxChange = SfxSlider->OnChange.Add(Ref<Component>(this), "UpdateSfxVolume");
    // Without a readable saved value the slider keeps the position it was built with.
    if (MusicSlider && Preferences::HasKey(MUSIC))
        if (auto v = ReadVolume(MUSIC)) MusicSlider->SetValue(*v);
    if (SfxSlider && Preferences::HasKey(EFFECTS))
        if (auto v = ReadVolume(EFFECTS)) SfxSlider->SetValue(*v);
    if (SceneController::InLoginScreen()) {
        // The intro movie's sound follows the music slider (a plain 0..1 volume).
        if (auto* camera = SceneController::OfMainCamera(); camera && MusicSlider)
            if (auto* player = camera->Owner().GetComponentInChildren<VideoPlayer>(true)) {
                // An output assigned to the player goes before an audio source on the player's own
                // object. The slider already holds the saved value at this point.
                AudioSource* sound = player->AudioOutput ? player->AudioOutput.Get()
                                                         : player->GetComponent<AudioSource>();
                if (sound) sound->Volume = MusicSlider->Value();
            }
    } else if (CloseButton) {
        if (auto* box = CloseButton->GetComponent<BoxCollider>()) box->SetEnabled(false);
    }
}

void AudioSettingsMenuController::SetMixerLevel(const std::string& parameter, float sliderValue) {
    AudioMixer::SetFloat(parameter, VolumeToDecibels(sliderValue));
}

void AudioSettingsMenuController::UpdateMusicVolume() {
    if (!MusicSlider) return;
    SetMixerLevel(MUSIC, MusicSlider->Value());
    WriteVolume(MUSIC, MusicSlider->Value());
}

void AudioSettingsMenuController::UpdateSfxVolume() {
    if (!SfxSlider) return;
    SetMixerLevel(EFFECTS, SfxSlider->Value());
    WriteVolume(EFFECTS, SfxSlider->Value());
}

void AudioSettingsMenuController::TurnOffCollider() {
    if (SceneController::InLoginScreen()) return;
    for (auto* c : Owner().GetComponentsInChildren<BoxCollider>(true)) c->SetEnabled(false);
}

// Starts from a copy of SuperMenu's table, so the inherited operations stay callable. The names
// must match those bound in OnStart.
const Operations& AudioSettingsMenuController::OperationTable() {
    static const Operations ops =
        Operations(SuperMenu::OperationTable())
            .Add("UpdateMusicVolume", &AudioSettingsMenuController::UpdateMusicVolume)
            .Add("UpdateSfxVolume", &AudioSettingsMenuController::UpdateSfxVolume)
            .Add("TurnOffCollider", &AudioSettingsMenuController::TurnOffCollider);
    return ops;
}
