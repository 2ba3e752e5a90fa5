#include "media/AudioLensFlareController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

using namespace engine;

void AudioLensFlareController::OnStart() {
    if (!LensFlare) LensFlare = GetComponent<engine::LensFlare>();
    if (auto* f = LensFlare.Get()) f->SetEnabled(false);
    if (!AudioTrigger) AudioTrigger = Owner().GetComponentInParent<AudioSource>(true);
}

Routine AudioLensFlareController::Dim(float after) {
    co_await Seconds(after);
    GetDimmer = true;
}

Routine AudioLensFlareController::DestroyAfter(float after) {
    co_await Seconds(after);
    if (auto* f = LensFlare.Get()) Destroy(f);
    Destroy(this);
}

void AudioLensFlareController::OnFrame() {
    // One trigger only: later frames with the source still on would start more fades and
    // destructions that can only come after the first.
    AudioSource* source = AudioTrigger.Get();
    if (!_triggered && source && source->Enabled()) {
        _triggered = true;
        if (auto* f = LensFlare.Get()) f->SetEnabled(true);
        StartRoutine(Dim(DestroyTimer - 1.0f));
        StartRoutine(DestroyAfter(DestroyTimer));
    }
    if (GetDimmer)
        if (auto* f = LensFlare.Get()) f->Brightness -= 10.0f * Time::Delta();
}
