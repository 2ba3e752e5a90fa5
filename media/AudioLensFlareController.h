#pragma once
// AudioLensFlareController: lights a lens flare when its sound source is switched on, fades it
// over the last second, then removes the flare and itself.
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Surfaces.h"

class AudioLensFlareController : public engine::Component {
public:
    float DestroyTimer = 3.0f;
    bool GetDimmer = false;
    engine::Ref<engine::LensFlare> LensFlare;
    engine::Ref<engine::AudioSource> AudioTrigger;

    bool Triggered() const { return _triggered; }

protected:
    void OnStart() override;
    void OnFrame() override;

private:
    engine::Routine Dim(float after);
    engine::Routine DestroyAfter(float after);
    bool _triggered = false;
};
