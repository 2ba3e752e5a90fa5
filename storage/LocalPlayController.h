#pragma once
// Saves and removes the player's space objects one at a time, in the player's folder
// (IOController::_Path): one string file per object, named by its ObjectId, and the index
// "SpaceObjects.dat" listing the ids in the order they were first saved. Beside the index,
// "SpaceObjectKinds.dat" names each saved object's kind ("<id>:<kind>;"), so that a list of the
// objects by kind needs no object's file: it is a cache, made again from the files where it
// falls short.
#include <optional>
#include <string>
#include <vector>

#include "world/SpaceObject.h"

namespace Vantor {

class LocalPlayController {
public:
    LocalPlayController() = delete;

    // Writes the object's JSON to its file. A new object gets a new file and joins the index;
    // a saved one gets its file replaced whole, the index unchanged (unless a crash left the
    // file out of the index: then it joins it). An id that is not one safe file name throws
    // storage::StoreError and nothing is written.
    static void AddSaveLocal(const SpaceObject& spaceObject);
    // Creates or replaces the index with the text.
    static void WriteLocalSpaceObjectsIndex(const std::string& spaceObjectIndex);
    // Deletes the object's file (a missing one is fine) and takes "<objectId>;" out of the
    // index. An id that is not one safe file name throws storage::StoreError, nothing changed.
    static void RemoveLocal(const std::string& objectId);

    struct SavedEntry {
        std::string id;
        Enumerations::SpaceObjectType kind{};
        Enumerations::InventoryType group{};
    };
    // The saved objects in the index's order with their kinds, without reading their files: an
    // object the kinds file does not name (saved before it existed, or its entry lost in a
    // crash) is read once and joins it; one whose file is missing or unreadable is left out.
    static std::vector<SavedEntry> ListLocal();
    // One saved object read from its file; none (logged) when it is missing or unreadable.
    static std::optional<SpaceObject> LoadLocal(const std::string& objectId);
};

}  // namespace Vantor
