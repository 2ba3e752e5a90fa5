#pragma once
// Tweens: animate a value from its start to its end over Duration seconds of game time. A tween
// plays forward (towards the end) or in reverse (towards the start); when it gets there it stops
// and runs its finish actions. TweenGroup sorts the tweens of one object into groups.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/widgets/Actions.h"

namespace engine {

class Tween : public Component {
public:
    float Duration = 1.0f;
    int TweenGroup = 0;
    ActionList<Tween> OnFinished;

    void PlayForward() { Play(true); }
    void PlayReverse() { Play(false); }
    void Play(bool forward);
    // Rewinds to the beginning of the current direction (the start for forward) and applies it.
    void ResetToBeginning();
    // Jumps to a point of the animation (0 start, 1 end) and applies it.
    void Sample(float factor);
    float Factor() const { return _factor; }
    bool Playing() const { return _playing; }
    bool Forward() const { return _forward; }

    void OnFrame() override;

    static const Operations& OperationTable();
    const Operations& GetOperations() const override { return OperationTable(); }

protected:
    virtual void Apply(float factor) = 0;

private:
    float _factor = 0.0f;
    bool _forward = true;
    bool _playing = false;
};

// Scales the object (local scale) from From to To.
class TweenScale : public Tween {
public:
    Vector3 From = Vector3::One();
    Vector3 To = Vector3::One();

protected:
    void Apply(float f) override;
};

// Moves the object's elements so that its main element's top left goes from From to To.
class TweenPosition : public Tween {
public:
    Vector2 From{};
    Vector2 To{};

protected:
    void Apply(float f) override;
};

// Fades the widgets and panel on the object from From to To alpha.
class TweenAlpha : public Tween {
public:
    float From = 1.0f;
    float To = 1.0f;

protected:
    void Apply(float f) override;
};

// Tints the widgets on the object from From to To.
class TweenColor : public Tween {
public:
    Color From = Color::White();
    Color To = Color::White();

protected:
    void Apply(float f) override;
};

}  // namespace engine
