/*
 * Stores a differing value before running the change actions, which therefore see the new one.
 */
#include "engine/widgets/Toggle.h"

namespace engine {

void Toggle::SetValue(bool value) {
    if (value == _value) return;
    _value = value;
    OnChange.Run();
}

}  // namespace engine
