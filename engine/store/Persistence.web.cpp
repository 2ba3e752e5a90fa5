#include "engine/store/Persistence.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

#include "engine/platform/BrowserGlue.h"
#include "engine/store/DataFolders.h"

namespace engine::store {
namespace {
std::function<void(const std::string&)>& Waiting() {
    static std::function<void(const std::string&)> ready;
    return ready;
}
}  // namespace

void LoadDataFolder(std::function<void(const std::string& error)> ready) {
    Waiting() = std::move(ready);
    vantor_store_load(DataFolders::DataDir().string().c_str());
}
void FilesChanged() {
    vantor_store_changed();
}
bool AllSaved() {
    return vantor_store_saved() != 0;
}

}  // namespace engine::store

// The glue calls this once the browser's storage has been read into the folder.
extern "C" EMSCRIPTEN_KEEPALIVE void vantor_store_loaded(const char* error) {
    auto ready = std::exchange(engine::store::Waiting(), nullptr);
    if (ready) ready(error ? error : "");
}
