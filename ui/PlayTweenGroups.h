#pragma once
// PlayTweenGroups: plays the tweens of its object group by group in the order TweenGroupOrder
// gives, each group once every tween of the one before has finished playing forward.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Subscription.h"
#include "engine/widgets/Tween.h"

class PlayTweenGroups : public engine::Component {
public:
    std::vector<std::int32_t> TweenGroupOrder;
    bool Tweening() const { return _Tweening; }

    void PlayForward();
    void PlayForward(std::int32_t tweenGroup);
    void ResetTweens();
    void TweenFinished(std::int32_t tweenGroup);

    void OnStart() override;
    static const engine::Operations& OperationTable();
    const engine::Operations& GetOperations() const override { return OperationTable(); }

private:
    bool _Tweening = false;
    std::int32_t _CurrentTweenGroupIndex = 0;
    std::map<std::int32_t, std::vector<engine::Ref<engine::Tween>>> _Tweens;
    std::map<const engine::Tween*, bool> _TweenFinished;
    // Our actions on the tweens' OnFinished, ended with this component.
    std::vector<engine::Subscription> _FinishedSubscriptions;
};
