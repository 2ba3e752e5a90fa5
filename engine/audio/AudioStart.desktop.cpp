/*
 * Does nothing, so callers can report an opened device without a platform check.
 */
#include "engine/audio/AudioStart.h"

namespace engine::audio {

void DeviceOpened() {}

}  // namespace engine::audio
