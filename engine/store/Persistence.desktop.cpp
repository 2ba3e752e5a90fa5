/*
 * Answers at once: loading succeeds before the call returns and nothing is ever pending.
 */
#include "engine/store/Persistence.h"

namespace engine::store {

void LoadDataFolder(std::function<void(const std::string& error)> ready) {
    if (ready) ready({});
}
void FilesChanged() {}
bool AllSaved() {
    return true;
}

}  // namespace engine::store
