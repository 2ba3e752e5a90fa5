#pragma once
// VideoPlayerController: the one full-screen movie player of a scene. Other code asks it, through
// static operations, to load a clip or a file and play it; while a movie plays the video camera's
// object is active, and after SecondsUntilCanSkip seconds of game time the skip panel appears.
// When the movie ends, is skipped or fails, it is stopped alike (camera and skip panel hidden) and
// Stopped is raised.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscription.h"
#include "engine/render/Camera.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/Panel.h"
#include "ui/UIEventTrigger.h"

// An event without arguments; handlers run in the order they were added. A handler added with an
// owner is dropped once that owner is gone, so it never runs on a destroyed component.
class VideoStoppedEvent {
public:
    using Id = std::uint64_t;
    Id Add(std::function<void()> handler);
    Id Add(engine::Ref<engine::Component> owner, std::function<void()> handler);
    void Remove(Id id);
    // As Add, held by the returned subscription: the handler goes when the subscription does.
    engine::Subscription Subscribe(std::function<void()> handler);
    bool HasHandlers() const;
    void Raise();
    void Clear() { _handlers.clear(); }

private:
    struct Handler {
        Id id;
        bool owned;
        engine::Ref<engine::Component> owner;
        std::function<void()> fn;
    };
    std::vector<Handler> _handlers;
    Id _next = 1;
    // Lets subscriptions tell whether the event still exists (it is a static object).
    std::shared_ptr<VideoStoppedEvent*> _self = std::make_shared<VideoStoppedEvent*>(this);
};

class VideoPlayerController : public engine::Component {
public:
    bool _AllowSkipping = true;
    float SecondsUntilCanSkip = 5.0f;
    // The player that renders the movie; none: the one on this object, taken at creation.
    engine::Ref<engine::VideoPlayer> VideoPlayer;
    // The camera whose object is active only while a movie plays; the movie fills its picture
    // unless the player already draws elsewhere.
    engine::Ref<engine::Camera> VideoCamera;
    engine::Ref<engine::Panel> SkipButtonPanel;
    engine::Ref<UIEventTrigger> SkipButton;

    // The controller of the current scene; reads as none once it is destroyed.
    static engine::Ref<VideoPlayerController> Instance;
    static VideoStoppedEvent Stopped;

    static void SetVideo(engine::VideoClipRef clip);
    static void SetVideo(const std::string& path);
    static void PlayVideo();
    static void PlayVideo(const std::string& path);
    static void PlayVideo(engine::VideoClipRef clip);
    static void StopVideo();
    void SkipButtonEvent();

    // Whether the delayed reveal of the skip panel is waiting (tests).
    bool SkipRevealPending() const { return _reveal.Running(); }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    static VideoPlayerController* Live();
    // Subscribes to the player in the field (once per player).
    void BindPlayer();
    void UnbindPlayer();
    void OnEnd(engine::VideoPlayer& player);
    void OnError(engine::VideoPlayer& player, const std::string& message);
    // What StopVideo does, on this controller: the end of a movie however it came.
    void End();
    void RevealSkipPanel();
    void CancelReveal();

    engine::Ref<engine::VideoPlayer> _bound;
    std::vector<engine::VideoPlayer::HandlerId> _subscriptions;
    engine::RoutineHandle _reveal;
};
