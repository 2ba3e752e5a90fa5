/*
 * Chains tween groups through completion callbacks rather than by polling every frame. OnStart
 * sorts the object's tweens by group number and subscribes to them; the parameterless PlayForward
 * starts the first listed group, and each forward finish then goes through TweenFinished, which
 * starts the next group once the current one is complete. The position in the order is shared
 * state, and playing a group by number does not move it.
 */
#include "ui/PlayTweenGroups.h"

#include "engine/core/SceneObject.h"

using namespace engine;

void PlayTweenGroups::OnStart() {
    _CurrentTweenGroupIndex = 0;
    Ref<PlayTweenGroups> self(this);
    for (auto* t : Owner().GetComponents<Tween>()) {
        std::int32_t group = t->TweenGroup;
        _Tweens[group].emplace_back(t);
        _TweenFinished[t] = false;
        // The callback captures Refs instead of raw pointers, so it can test both objects before
        // touching them.
        Ref<Tween> tween(t);
        _FinishedSubscriptions.push_back(t->OnFinished.Add([self, tween, group] {
            // Only a forward run counts: a menu closing plays the same tweens in reverse.
            if (!self || !tween || !tween->Forward()) return;
            self->_TweenFinished[tween.Get()] = true;
            self->TweenFinished(group);
        }));
    }
}

void PlayTweenGroups::PlayForward() {
    if (TweenGroupOrder.empty()) return;
    _CurrentTweenGroupIndex = 0;
    PlayForward(TweenGroupOrder[0]);
}

void PlayTweenGroups::PlayForward(std::int32_t group) {
    _Tweening = true;
    auto it = _Tweens.find(group);
    if (it == _Tweens.end()) return;
    for (auto& t : it->second)
        if (t) t->PlayForward();
}

void PlayTweenGroups::TweenFinished(std::int32_t group) {
    auto it = _Tweens.find(group);
    // One live tween that has not finished holds the chain back. Destroyed tweens are skipped so
    // they cannot block it, and a group number without tweens counts as complete.
    if (it != _Tweens.end())
        for (auto& t : it->second)
            if (t && !_TweenFinished[t.Get()]) return;
    // The size is made signed before the subtraction, so an empty order gives -1 and not a huge
    // unsigned number. With three groups, indexes 0 and 1 advance and index 2 ends the run.
    if (_CurrentTweenGroupIndex < std::int32_t(TweenGroupOrder.size()) - 1) {
        ++_CurrentTweenGroupIndex;
        PlayForward(TweenGroupOrder[_CurrentTweenGroupIndex]);
    } else {
        _Tweening = false;
    }
}

void PlayTweenGroups::ResetTweens() {
    _CurrentTweenGroupIndex = 0;
    for (auto group : TweenGroupOrder) {
        auto it = _Tweens.find(group);
        if (it == _Tweens.end()) continue;
        for (auto& t : it->second)
            if (t) t->Sample(0.0f);
    }
}

const Operations& PlayTweenGroups::OperationTable() {
    static const Operations ops =
        Operations(Component::OperationTable())
            .Add("PlayForward",
                 static_cast<void (PlayTweenGroups::*)()>(&PlayTweenGroups::PlayForward))
            .Add("ResetTweens", &PlayTweenGroups::ResetTweens)
            .Add("TweenFinished", &PlayTweenGroups::TweenFinished);
    return ops;
}
