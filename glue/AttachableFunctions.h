#pragma once
// Attachable functions: scene components that each compute one value from the game for the
// graphs (paired in the scene with a global-variable setter).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Guid.h"

namespace Zorbit {

template <class T>
class AttachableFunction : public engine::Component {
public:
    virtual T Run() = 0;
};

class AttachableBoolFunction : public AttachableFunction<bool> {};
class AttachableGuidFunction : public AttachableFunction<engine::Guid> {};
class AttachableStringFunction : public AttachableFunction<std::string> {};

class GetZorbitGame : public AttachableBoolFunction {
public:
    bool Run() override { return true; }
};

// The current player's name; "Didiredi" while no player record is loaded.
class GetUsername : public AttachableStringFunction {
public:
    std::string Run() override;
};

}  // namespace Zorbit
