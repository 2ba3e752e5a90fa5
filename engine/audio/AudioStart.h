#pragma once
// What an opened sound device still needs before it is heard. Nothing on the desktop; a browser
// keeps a page's sound suspended until the player's first click or key, and it is resumed then.
namespace engine::audio {

void DeviceOpened();

}  // namespace engine::audio
