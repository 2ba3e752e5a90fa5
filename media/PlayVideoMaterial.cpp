/*
 * Builds one disabled player per clip at start and keeps an index to the current one. When a
 * player reaches its end it calls NextClip, which disables it, moves the index and starts the
 * next. Pausing, the picture and the playing flag go through Current, which gives null for an
 * index out of range or a destroyed player.
 */
#include "media/PlayVideoMaterial.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

using namespace engine;

VideoPlayer* PlayVideoMaterial::Current() const {
    if (_CurrentVideoPlayer < 0 || std::size_t(_CurrentVideoPlayer) >= _VideoPlayers.size())
        return nullptr;
    return _VideoPlayers[std::size_t(_CurrentVideoPlayer)].Get();
}

const VideoPicture* PlayVideoMaterial::Picture() const {
    auto* player = Current();
    return player ? player->Picture() : nullptr;
}

void PlayVideoMaterial::OnStart() {
    if (VideoClips.empty()) {
        // Nothing to play; the frame loop goes on.
        Log::Error("PlayVideoMaterial: no video clips to play");
        return;
    }
    _VideoPlayers.clear();
    Ref<PlayVideoMaterial> self(this);
    for (auto& clip : VideoClips) {
        auto* player = Owner().AddComponent<VideoPlayer>();
        player->SetClip(clip);
        player->SetEnabled(false);
        player->PlayOnStart = false;
        player->Prepare();
        player->AddEndReached([self](VideoPlayer&) {
            if (self) self->NextClip();
        });
        _VideoPlayers.emplace_back(player);
    }
    // A surface on this object shows whichever clip is current.
    if (auto* surface = GetComponent<PictureSurface>())
        surface->Source = [self] {
            return self ? VideoPlayer::FrameOf(self->Picture()) : PictureFrame{};
        };
    _CurrentVideoPlayer = 0;
    auto* first = Current();
    first->SetEnabled(true);
    first->Play();
}

void PlayVideoMaterial::OnFrame() {
    auto* player = Current();
    // Refreshed once a frame, so IsPlaying() can lag behind a pause or a clip change until the
    // next frame.
    _IsPlaying = player && player->IsPlaying();
}

void PlayVideoMaterial::SetIsPaused(bool paused) {
    if (auto* player = Current()) {
        if (paused)
            player->Pause();
        else
            player->Play();
    }
    _IsPaused = paused;
}

void PlayVideoMaterial::NextClip() {
    if (_VideoPlayers.empty()) return;
    // Ready again for when its turn comes round.
    if (auto* player = Current()) {
        // With a single looping clip this is also the player started again below, so it is
        // disabled and prepared before being enabled.
        player->SetEnabled(false);
        player->Prepare();
    }
    ++_CurrentVideoPlayer;
    // With three clips the index goes from 2 to 3, past the end, and back to 0; without Loop
    // nothing is started after that.
    if (std::size_t(_CurrentVideoPlayer) >= _VideoPlayers.size()) {
        _CurrentVideoPlayer = 0;
        if (!Loop) return;
    }
    if (auto* player = Current()) {
        player->SetEnabled(true);
        player->Play();
    }
}
