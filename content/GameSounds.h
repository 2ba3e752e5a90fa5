#pragma once
// The game's sounds, synthesised on first use (nothing to ship): a slow ambient loop for the
// menus and short blips for clicks.
#include "engine/audio/AudioClip.h"

namespace content {

engine::AudioClipRef MenuMusic();
// The menu music when it has been made already, else none (nothing is made).
engine::AudioClipRef MenuMusicIfMade();
engine::AudioClipRef ClickSound();

}  // namespace content
