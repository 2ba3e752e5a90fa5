/*
 * Moves a factor between 0 and 1 on each frame while playing, and lets the subclass's Apply turn
 * it into a scale, position, alpha or colour. Play sets only the direction and the playing state,
 * so a tween goes on from its present factor unless ResetToBeginning or Sample moves it.
 */
#include "engine/widgets/Tween.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/widgets/Element.h"
#include "engine/widgets/Panel.h"
#include "engine/widgets/Widget.h"

namespace engine {

void Tween::Play(bool forward) {
    _forward = forward;
    _playing = true;
}

void Tween::ResetToBeginning() {
    Sample(_forward ? 0.0f : 1.0f);
}

void Tween::Sample(float factor) {
    _factor = std::clamp(factor, 0.0f, 1.0f);
    Apply(_factor);
}

void Tween::OnFrame() {
    if (!_playing) return;
    // The share of the run this frame covers: 0.25 s of a 2 s Duration is 0.125. A Duration of
    // zero or less finishes in one step.
    float step = Duration > 0 ? Time::Delta() / Duration : 1.0f;
    float f = _factor + (_forward ? step : -step);
    // Judged before Sample clamps the factor, so an overshoot to 1.03 finishes with exactly 1
    // applied.
    bool done = _forward ? f >= 1.0f : f <= 0.0f;
    Sample(f);
    if (done) {
        // Cleared before the actions run, so one that calls Play can start the tween again.
        _playing = false;
        OnFinished.Run();
    }
}

const Operations& Tween::OperationTable() {
    static const Operations ops = Operations(Component::OperationTable())
                                      .Add("PlayForward", &Tween::PlayForward)
                                      .Add("PlayReverse", &Tween::PlayReverse)
                                      .Add("ResetToBeginning", &Tween::ResetToBeginning);
    return ops;
}

void TweenScale::Apply(float f) {
    Owner().SetLocalScale(Vector3::Lerp(From, To, f));
}

void TweenPosition::Apply(float f) {
    auto* e = Element::MainOf(Owner());
    if (!e) return;
    Vector2 target = From + (To - From) * f;
    // MoveTree takes an offset, so it is measured from where the main element is now.
    Element::MoveTree(Owner(), target - Vector2{e->Bounds().x, e->Bounds().y});
}

void TweenAlpha::Apply(float f) {
    float a = From + (To - From) * f;
    for (auto* w : Owner().GetComponents<Widget>()) w->SetAlpha(a);
    if (auto* p = GetComponent<Panel>()) p->SetAlpha(a);
}

void TweenColor::Apply(float f) {
    Color c{From.r + (To.r - From.r) * f, From.g + (To.g - From.g) * f,
            From.b + (To.b - From.b) * f, From.a + (To.a - From.a) * f};
    for (auto* w : Owner().GetComponents<Widget>()) w->SetColor(c);
}

}  // namespace engine
