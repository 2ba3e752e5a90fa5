#include "storage/LocalPlayController.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "storage/IOController.h"
#include "storage/ListedIds.h"
#include "storage/StoreFiles.h"

namespace fs = std::filesystem;
using storage::StoreError;

namespace Vantor {

namespace {

constexpr const char* INDEX_FILE = "SpaceObjects.dat";

void RequireSafeId(const std::string& objectId) {
    if (!storage::IsSafeObjectId(objectId))
        throw StoreError("'" + engine::Escaped(objectId) + "' can't name a space object's file");
}

// Whether the index holds `objectId` as one of its entries.
bool Listed(const std::string& index, const std::string& objectId) {
    std::size_t from = 0;
    for (std::size_t end; (end = index.find(';', from)) != std::string::npos; from = end + 1)
        if (index.compare(from, end - from, objectId) == 0) return true;
    return false;
}

// Adds the id at the index's end without rewriting what is there; a torn tail left by a crash
// is cut first (a whole rewrite). The entry is not synced: an id whose entry a crash loses, or
// tears, is listed again by the next load, since its file is there.
void AppendToIndex(const std::string& path, const std::string& objectId) {
    std::string index = path + INDEX_FILE;
    auto before = storage::FileState::Of(index);
    if (storage::AppendListEntry(index, objectId + ";")) {
        storage::ListedIds::Added(index, objectId, before);
        return;
    }
    LocalPlayController::WriteLocalSpaceObjectsIndex(
        storage::WithoutTornTail(IOController::GetLocalSpaceObjectsIndex()) + objectId + ";");
}

}  // namespace

// The object's file is synced, then the folder that names it, before its id is indexed: an
// indexed id always has its file, whatever a crash keeps of the index's write. Syncing the
// folder after the index would not do: the index's bytes are not the folder's, and they may
// reach the disk before the file's name does.
void LocalPlayController::AddSaveLocal(const SpaceObject& spaceObject) {
    RequireSafeId(spaceObject.ObjectId);
    const std::string& path = IOController::RequirePath();
    std::string json = ToJson(spaceObject);
    std::string file = path + spaceObject.ObjectId;
    std::error_code ec;
    bool known = fs::exists(file, ec);
    // A saved object's file is replaced whole, never written over in place: a crash leaves the
    // old or the new object.
    storage::WriteStringFile(file, json, /*syncFolder=*/true);
    // A crash between writing a new object's file and its entry can leave the file unlisted: a
    // saved object that is not listed joins the index again. What this run last read or wrote
    // of the index answers without reading it whole again while it is unchanged.
    if (!known || (!storage::ListedIds::SurelyListed(path + INDEX_FILE, spaceObject.ObjectId) &&
                   !Listed(IOController::GetLocalSpaceObjectsIndex(), spaceObject.ObjectId)))
        AppendToIndex(path, spaceObject.ObjectId);
}

void LocalPlayController::WriteLocalSpaceObjectsIndex(const std::string& spaceObjectIndex) {
    std::string file = IOController::RequirePath() + INDEX_FILE;
    storage::WriteTextFile(file, spaceObjectIndex);
    storage::ListedIds::Remember(file, spaceObjectIndex, storage::FileState::Of(file));
}

void LocalPlayController::RemoveLocal(const std::string& objectId) {
    RequireSafeId(objectId);
    const std::string& path = IOController::RequirePath();
    std::error_code ec;
    fs::remove(path + objectId, ec);
    if (ec) throw StoreError("can't delete " + path + objectId + ": " + ec.message());
    std::string kept =
        storage::RemoveEvery(IOController::GetLocalSpaceObjectsIndex(), objectId + ";");
    WriteLocalSpaceObjectsIndex(kept);
}

}  // namespace Vantor
