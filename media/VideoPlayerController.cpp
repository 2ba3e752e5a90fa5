/*
 * Static calls go to the controller held in Instance, which drives one bound player: SetVideo
 * loads, PlayVideo shows the camera and starts the wait for the skip panel. A finished clip, a
 * skip click, a StopVideo call and a player error all meet in End, which puts the movie away and
 * then raises Stopped. Handlers on the player have to follow the VideoPlayer field, so the loading
 * and playing paths call BindPlayer before they use it.
 */
#include "media/VideoPlayerController.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/widgets/Collider.h"
#include "engine/widgets/Element.h"
#include "world/UtilityMethods.h"

using namespace engine;

Ref<VideoPlayerController> VideoPlayerController::Instance;
VideoStoppedEvent VideoPlayerController::Stopped;

VideoStoppedEvent::Id VideoStoppedEvent::Add(std::function<void()> handler) {
    // The id stored is the one returned, as _next grows only afterwards: the first handler gets 1
    // and leaves _next at 2. Clear doesn't reset _next, so an old id can't remove a newer handler.
    _handlers.push_back({_next, false, {}, std::move(handler)});
    return _next++;
}

VideoStoppedEvent::Id VideoStoppedEvent::Add(Ref<Component> owner, std::function<void()> handler) {
    // The owned flag is kept apart from the Ref because a destroyed owner reads as none, just like
    // an entry that never had one.
    _handlers.push_back({_next, true, std::move(owner), std::move(handler)});
    return _next++;
}

void VideoStoppedEvent::Remove(Id id) {
    std::erase_if(_handlers, [id](const Handler& h) { return h.id == id; });
}

Subscription VideoStoppedEvent::Subscribe(std::function<void()> handler) {
    Id id = Add(std::move(handler));
    // What _self points to is itself a pointer to the event, hence the double indirection before
    // Remove.
    return Subscription(
        _self,
        [](void* self, std::uint64_t id) { (*static_cast<VideoStoppedEvent**>(self))->Remove(id); },
        id);
}

bool VideoStoppedEvent::HasHandlers() const {
    // Entries whose owner is gone don't count, though they stay in the list until the next Raise.
    for (auto& h : _handlers)
        if (!h.owned || h.owner) return true;
    return false;
}

void VideoStoppedEvent::Raise() {
    std::erase_if(_handlers, [](const Handler& h) { return h.owned && !h.owner; });
    auto handlers = _handlers;  // handlers may add or remove handlers
    // The owner is tested again for each entry because an earlier handler may have destroyed it. A
    // handler removed during the raise still runs from the copy; one added waits for the next
    // raise.
    for (auto& h : handlers)
        if ((!h.owned || h.owner) && h.fn) h.fn();
}

VideoPlayerController* VideoPlayerController::Live() {
    VideoPlayerController* c = Instance.Get();
    if (!c) Log::Error("No video player controller!");
    return c;
}

void VideoPlayerController::OnCreate() {
    // A second controller leaves before it touches Instance or the player, so the first stays in
    // charge. Once that one is destroyed, Instance reads as none and the next controller can take
    // over.
    if (Instance && Instance.Get() != this) {
        Log::Info("Only one video player per scene");
        Destroy(this);
        return;
    }
    Instance = this;
    if (!VideoPlayer) VideoPlayer = GetComponent<engine::VideoPlayer>();
    BindPlayer();
}

void VideoPlayerController::OnStart() {
    // Catches a player assigned between creation and start; with the same player bound it does
    // nothing.
    BindPlayer();
    if (SkipButton) SkipButton->Add("", this, "SkipButtonEvent");
}

void VideoPlayerController::OnDestroy() {
    UnbindPlayer();
    CancelReveal();
}

void VideoPlayerController::BindPlayer() {
    // Two empty Refs also compare equal, so the second test lets that case go on and clear
    // leftover ids.
    if (_bound == VideoPlayer && _bound) return;
    UnbindPlayer();
    _bound = VideoPlayer;
    if (!_bound) return;
    // The handlers hold a Ref rather than a bare this, so a late report from the player finds none
    // once the controller is gone.
    Ref<VideoPlayerController> self(this);
    _subscriptions.push_back(_bound->AddEndReached([self](engine::VideoPlayer& p) {
        if (self) self->OnEnd(p);
    }));
    _subscriptions.push_back(
        _bound->AddErrorReceived([self](engine::VideoPlayer& p, const std::string& message) {
            if (self) self->OnError(p, message);
        }));
}

void VideoPlayerController::UnbindPlayer() {
    // The ids belong to the player in _bound, so they are removed there before the Ref is reset.
    if (_bound)
        for (auto id : _subscriptions) _bound->RemoveHandler(id);
    _subscriptions.clear();
    _bound.Reset();
}

void VideoPlayerController::OnEnd(engine::VideoPlayer& player) {
    // For a looping player this is only the end of one pass, so the movie stays up.
    if (!player.IsLooping()) StopVideo();
}

void VideoPlayerController::OnError(engine::VideoPlayer&, const std::string& message) {
    Log::Error(message);
    // A movie that fails is over as one that ended: its camera left on would hide the scene
    // under a black picture, and its player's object switched off would never play again.
    End();
}

void VideoPlayerController::SetVideo(VideoClipRef clip) {
    auto* c = Live();
    if (!c) return;
    c->BindPlayer();
    auto* player = c->VideoPlayer.Get();
    if (!player) return;
    // Replacing a running movie uses the player's own Stop, not End: the camera stays on and
    // Stopped isn't raised from here.
    if (player->IsPlaying()) player->Stop();
    player->SetSource(VideoSource::VideoClip);
    player->SetClip(std::move(clip));
    player->Prepare();
}

void VideoPlayerController::SetVideo(const std::string& path) {
    auto* c = Live();
    if (!c) return;
    c->BindPlayer();
    auto* player = c->VideoPlayer.Get();
    if (!player) return;
    if (player->IsPlaying()) player->Stop();
    player->SetSource(VideoSource::Url);
    player->SetUrl(path);
    player->Prepare();
}

void VideoPlayerController::PlayVideo(const std::string& path) {
    auto* c = Live();
    if (!c) return;
    auto* player = c->VideoPlayer.Get();
    // The same path plays again without a new load. The source is compared too: after
    // SetVideo("a.mp4") and then SetVideo(clip), asking for "a.mp4" must load it again even if the
    // player still holds that url.
    if (player && (player->Url() != path || player->Source() != VideoSource::Url)) SetVideo(path);
    PlayVideo();
}

void VideoPlayerController::PlayVideo(VideoClipRef clip) {
    auto* c = Live();
    if (!c) return;
    auto* player = c->VideoPlayer.Get();
    if (player && (player->Clip() != clip || player->Source() != VideoSource::VideoClip))
        SetVideo(std::move(clip));
    PlayVideo();
}

void VideoPlayerController::PlayVideo() {
    auto* c = Live();
    if (!c) return;
    c->BindPlayer();
    if (c->VideoCamera) c->VideoCamera->Owner().SetActive(true);
    if (c->SkipButtonPanel) c->SkipButtonPanel->Owner().SetActive(false);
    if (auto* player = c->VideoPlayer.Get()) {
        // The movie fills the video camera's picture unless the scene drew it elsewhere.
        if (!player->TargetCamera && !player->TargetSurface) player->TargetCamera = c->VideoCamera;
        player->Play();
    }
    // A reveal left from an earlier movie must not cut this one's wait short.
    c->CancelReveal();
    // Without skipping no wait is started, and the panel hidden above stays hidden.
    if (c->_AllowSkipping) {
        Ref<VideoPlayerController> self(c);
        c->_reveal =
            c->StartRoutine(UtilityMethods::DelayIEnumerator(c->SecondsUntilCanSkip,
                                                             [self] {
                                                                 if (self) self->RevealSkipPanel();
                                                             }),
                            RoutineLife::UntilDisabled);
    }
}

void VideoPlayerController::RevealSkipPanel() {
    if (SkipButtonPanel) SkipButtonPanel->Owner().SetActive(true);
    // The touch area follows the button's widget as it is drawn now.
    if (!SkipButton) return;
    auto& button = SkipButton->Owner();
    Element* widget = Element::MainOf(button);
    auto* box = button.GetComponent<BoxCollider>();
    // Only width and height follow the widget: one of 200 by 60 gives a box of 200 by 60 with its
    // old depth.
    if (widget && box) box->Size = {widget->Bounds().width, widget->Bounds().height, box->Size.z};
}

void VideoPlayerController::CancelReveal() {
    if (_reveal.Running()) StopRoutine(_reveal);
    _reveal = {};
}

void VideoPlayerController::StopVideo() {
    if (auto* c = Live()) c->End();
}

void VideoPlayerController::End() {
    if (VideoCamera) VideoCamera->Owner().SetActive(false);
    if (SkipButtonPanel) SkipButtonPanel->Owner().SetActive(false);
    CancelReveal();
    if (VideoPlayer) VideoPlayer->Stop();
    // Raised last, so a handler that calls PlayVideo finds the old movie put away and nothing here
    // switches the new one off again.
    if (Stopped.HasHandlers()) Stopped.Raise();
}

void VideoPlayerController::SkipButtonEvent() {
    StopVideo();
}

const Operations& VideoPlayerController::OperationTable() {
    // Built once, on the first call, on top of the base class's operations. The name must match
    // the one OnStart gives to the skip button.
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("SkipButtonEvent", &VideoPlayerController::SkipButtonEvent);
    return ops;
}
