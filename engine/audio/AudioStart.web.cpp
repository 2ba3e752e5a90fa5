/*
 * Hands each opened device on to the browser glue.
 */
#include "engine/audio/AudioStart.h"

#include "engine/platform/BrowserGlue.h"

namespace engine::audio {

void DeviceOpened() {
    vantor_audio_resume_on_gesture();
}

}  // namespace engine::audio
