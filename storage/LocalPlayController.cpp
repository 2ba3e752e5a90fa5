#include "storage/LocalPlayController.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/store/SafeFiles.h"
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
// is cut first (a whole rewrite, which syncs the folder itself). True when the caller still has
// to sync the folder.
bool AppendToIndex(const std::string& path, const std::string& objectId) {
    std::string index = path + INDEX_FILE;
    auto before = storage::FileState::Of(index);
    if (storage::AppendListEntry(index, objectId + ";")) {
        storage::ListedIds::Added(index, objectId, before);
        return true;
    }
    LocalPlayController::WriteLocalSpaceObjectsIndex(
        storage::WithoutTornTail(IOController::GetLocalSpaceObjectsIndex()) + objectId + ";");
    return false;
}

}  // namespace

// The object's file is written (and synced) before its id is indexed, so an indexed id always
// has its file; the folder is synced once at the end, for the file's rename and the index.
void LocalPlayController::AddSaveLocal(const SpaceObject& spaceObject) {
    RequireSafeId(spaceObject.ObjectId);
    const std::string& path = IOController::RequirePath();
    std::string json = ToJson(spaceObject);
    std::string file = path + spaceObject.ObjectId;
    std::error_code ec;
    bool syncFolder = true;
    if (!fs::exists(file, ec)) {
        storage::WriteStringFile(file, json, /*syncFolder=*/false);
        syncFolder = AppendToIndex(path, spaceObject.ObjectId);
    } else {
        // Replaced whole, never written over in place: a crash leaves the old or the new object.
        storage::WriteStringFile(file, json, /*syncFolder=*/false);
        // A crash between writing a new object's file and the index leaves the file unlisted,
        // and the loader would never see it again: list it now. What this run last read or
        // wrote of the index answers without reading it whole again while it is unchanged.
        if (!storage::ListedIds::SurelyListed(path + INDEX_FILE, spaceObject.ObjectId) &&
            !Listed(IOController::GetLocalSpaceObjectsIndex(), spaceObject.ObjectId))
            syncFolder = AppendToIndex(path, spaceObject.ObjectId);
    }
    if (syncFolder) engine::files::SyncFolder(path);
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
