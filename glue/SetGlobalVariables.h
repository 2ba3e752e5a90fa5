#pragma once
// Global-variable setters: before their first frame, each writes its function's value into a
// named global variable of the graphs, once.
#include <string>

#include "engine/core/Guid.h"
#include "engine/core/Ref.h"
#include "glue/AttachableFunctions.h"

namespace Zorbit {

class SetGlobalBoolVariable : public engine::Component {
public:
    std::string GlobalVariable;
    engine::Ref<AttachableBoolFunction> GetFunction;
    void OnStart() override;
};

class SetGlobalStringVariable : public engine::Component {
public:
    std::string GlobalVariable;
    engine::Ref<AttachableStringFunction> GetFunction;
    void OnStart() override;
};

// The variable is the string global named by the GUID's text form; it gets the function's GUID
// as text.
class SetGlobalGuidVariable : public engine::Component {
public:
    engine::Guid GlobalVariable;
    engine::Ref<AttachableGuidFunction> GetFunction;
    void OnStart() override;
};

}  // namespace Zorbit
