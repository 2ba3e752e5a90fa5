/*
 * Supplies the player's name to the graphs and carries the values of attached functions into
 * global variables. Each setter's OnStart checks that it has a function, runs it and passes the
 * result to Globals; a missing function or variable is logged and the start simply ends there.
 */
#include "glue/AttachableFunctions.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/fsm/Globals.h"
#include "glue/SetGlobalVariables.h"
#include "storage/IOController.h"
#include "webservice/models/PlayerModel.h"

namespace Zorbit {

std::string GetUsername::Run() {
    auto player = IOController::PlayerModel;
    return player ? player->PlayerName : std::string("Didiredi");
}

namespace {
void Missing(const char* kind, const std::string& name, const engine::Component& setter) {
    engine::Log::Error("No global " + std::string(kind) + " variable named " +
                       engine::Escaped(name) + " for the setter on " +
                       engine::Escaped(setter.Owner().Name()));
}
void NoFunction(const engine::Component& setter) {
    engine::Log::Error("The global-variable setter on " + engine::Escaped(setter.Owner().Name()) +
                       " has no function");
}
}  // namespace

void SetGlobalBoolVariable::OnStart() {
    if (!GetFunction) return NoFunction(*this);
    // The argument is evaluated first, so the function runs even when no variable has this name.
    if (!engine::fsm::Globals::SetBool(GlobalVariable, GetFunction->Run()))
        Missing("bool", GlobalVariable, *this);
}

void SetGlobalStringVariable::OnStart() {
    if (!GetFunction) return NoFunction(*this);
    if (!engine::fsm::Globals::SetString(GlobalVariable, GetFunction->Run()))
        Missing("string", GlobalVariable, *this);
}

void SetGlobalGuidVariable::OnStart() {
    if (!GetFunction) return NoFunction(*this);
    // Both the name and the value go through Guid's text form, because the graphs hold them as a
    // string global. The name is kept for the error message.
    std::string name = GlobalVariable.ToString();
    if (!engine::fsm::Globals::SetString(name, GetFunction->Run().ToString()))
        Missing("string", name, *this);
}

}  // namespace Zorbit
