#include "storage/LocalPlayController.h"

#include <filesystem>

#include "storage/IOController.h"
#include "storage/StoreFiles.h"

namespace fs = std::filesystem;
using storage::StoreError;

namespace Vantor {

namespace {

constexpr const char* INDEX_FILE = "SpaceObjects.dat";

void RequireSafeId(const std::string& objectId) {
    if (!storage::IsSafeObjectId(objectId))
        throw StoreError("'" + objectId + "' can't name a space object's file");
}

}  // namespace

void LocalPlayController::AddSaveLocal(const SpaceObject& spaceObject) {
    RequireSafeId(spaceObject.ObjectId);
    const std::string& path = IOController::RequirePath();
    std::string json = ToJson(spaceObject);
    std::string file = path + spaceObject.ObjectId;
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        storage::WriteStringFile(file, json);
        WriteLocalSpaceObjectsIndex(IOController::GetLocalSpaceObjectsIndex() + spaceObject.ObjectId + ";");
    } else {
        storage::OverwriteStringFile(file, json);
    }
}

void LocalPlayController::WriteLocalSpaceObjectsIndex(const std::string& spaceObjectIndex) {
    storage::WriteTextFile(IOController::RequirePath() + INDEX_FILE, spaceObjectIndex);
}

void LocalPlayController::RemoveLocal(const std::string& objectId) {
    RequireSafeId(objectId);
    const std::string& path = IOController::RequirePath();
    std::error_code ec;
    fs::remove(path + objectId, ec);
    if (ec) throw StoreError("can't delete " + path + objectId + ": " + ec.message());
    std::string kept = storage::RemoveEvery(IOController::GetLocalSpaceObjectsIndex(), objectId + ";");
    WriteLocalSpaceObjectsIndex(kept);
}

}  // namespace Vantor
