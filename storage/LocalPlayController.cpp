#include "storage/LocalPlayController.h"

#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "storage/IOController.h"
#include "storage/ListedIds.h"
#include "storage/StoreFiles.h"
#include "world/UtilityMethods.h"

namespace fs = std::filesystem;
using storage::StoreError;

namespace Vantor {

namespace {

constexpr const char* INDEX_FILE = "SpaceObjects.dat";
constexpr const char* KINDS_FILE = "SpaceObjectKinds.dat";

// The kind a name in the kinds file gives; none for a name that is no kind.
std::optional<Enumerations::SpaceObjectType> KindNamed(std::string_view name) {
    static const auto byName = [] {
        std::unordered_map<std::string_view, Enumerations::SpaceObjectType> m;
        const auto& names = engine::EnumInfo<Enumerations::SpaceObjectType>::NameList;
        for (std::size_t i = 0; i < std::size(names); ++i)
            m.emplace(names[i], Enumerations::SpaceObjectType(i));
        return m;
    }();
    auto it = byName.find(name);
    if (it == byName.end()) return std::nullopt;
    return it->second;
}

// The group of each kind, worked out once.
Enumerations::InventoryType GroupOf(Enumerations::SpaceObjectType kind) {
    static const auto groups = [] {
        std::vector<Enumerations::InventoryType> g;
        for (std::size_t i = 0; i < engine::EnumInfo<Enumerations::SpaceObjectType>::Count; ++i)
            g.push_back(Enumerations::InventoryTypeOf(Enumerations::SpaceObjectType(i)));
        return g;
    }();
    auto i = std::size_t(kind);
    return i < groups.size() ? groups[i] : Enumerations::InventoryType::Thing;
}

struct KindEntryView {
    std::string_view id;
    Enumerations::SpaceObjectType kind;
};

// The kinds file's entries in the file's order, viewing `text`; entries that do not parse are
// skipped (the file is a cache).
std::vector<KindEntryView> ParseKinds(std::string_view text) {
    std::vector<KindEntryView> kinds;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find(';', from)) != std::string_view::npos; from = end + 1) {
        std::string_view entry = text.substr(from, end - from);
        while (!entry.empty() && (entry.front() == '\n' || entry.front() == '\r'))
            entry.remove_prefix(1);
        auto colon = entry.find(':');
        if (colon == std::string_view::npos) continue;
        if (auto kind = KindNamed(entry.substr(colon + 1)))
            kinds.push_back({entry.substr(0, colon), *kind});
    }
    return kinds;
}

std::string ReadKindsText(const std::string& path) {
    try {
        return storage::ReadTextFile(path + KINDS_FILE);
    } catch (const storage::StoreError&) {
        return "";  // none yet
    }
}

// A GUID-like id (letters, digits, "-") is a safe file name and none of the store's own files;
// anything else takes the full check.
bool SafeId(std::string_view id) {
    if (id.empty()) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-'))
            return storage::IsSafeObjectId(id);
    return true;
}

std::string KindEntry(const std::string& objectId, Enumerations::SpaceObjectType kind) {
    return objectId + ":" + Enumerations::ToString(kind) + ";";
}

// Adds the object's kind to the kinds file; a torn tail is cut by rewriting the file. Not
// synced: a lost entry is made again from the object's file.
void AppendKind(const std::string& path, const std::string& objectId,
                Enumerations::SpaceObjectType kind) {
    std::string file = path + KINDS_FILE;
    if (storage::AppendListEntry(file, KindEntry(objectId, kind))) return;
    std::string text;
    try {
        text = storage::ReadTextFile(file);
    } catch (const storage::StoreError&) {
    }
    storage::WriteTextFile(file, storage::WithoutTornTail(text) + KindEntry(objectId, kind));
}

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
    if (!known) AppendKind(path, spaceObject.ObjectId, spaceObject.SpaceObjectType);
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
    // The kinds file keeps only what the index lists; a removal is rare, so it is rewritten.
    std::string kindsText = ReadKindsText(path);
    auto kinds = ParseKinds(kindsText);
    std::string text;
    bool dropped = false;
    for (auto& k : kinds) {
        if (k.id == objectId) {
            dropped = true;
            continue;
        }
        text += KindEntry(std::string(k.id), k.kind);
    }
    if (dropped) storage::WriteTextFile(path + KINDS_FILE, text);
}

std::vector<LocalPlayController::SavedEntry> LocalPlayController::ListLocal() {
    const std::string& path = IOController::RequirePath();
    std::string index = storage::WithoutTornTail(IOController::GetLocalSpaceObjectsIndex());
    std::string kindsText = ReadKindsText(path);
    auto kinds = ParseKinds(kindsText);
    // The kinds file is written in the index's order, so it is walked beside the index; only
    // where the two part (a removal, a lost entry) are kinds looked up by id.
    std::size_t next = 0;
    std::unordered_map<std::string_view, Enumerations::SpaceObjectType> byId;
    auto kindOf = [&](std::string_view id) -> std::optional<Enumerations::SpaceObjectType> {
        if (next < kinds.size() && kinds[next].id == id) return kinds[next++].kind;
        if (byId.empty())
            for (auto& k : kinds) byId.emplace(k.id, k.kind);
        if (auto it = byId.find(id); it != byId.end()) return it->second;
        return std::nullopt;
    };
    std::vector<SavedEntry> out;
    out.reserve(kinds.size());
    std::size_t from = 0;
    for (std::size_t end; (end = index.find(';', from)) != std::string::npos; from = end + 1) {
        std::string_view id = std::string_view(index).substr(from, end - from);
        if (!SafeId(id)) continue;
        auto kind = kindOf(id);
        if (!kind) {
            // Not in the kinds file yet: its file says, once.
            auto object = LoadLocal(std::string(id));
            if (!object) continue;
            AppendKind(path, std::string(id), object->SpaceObjectType);
            kind = object->SpaceObjectType;
        }
        out.push_back({std::string(id), *kind, GroupOf(*kind)});
    }
    return out;
}

std::optional<SpaceObject> LocalPlayController::LoadLocal(const std::string& objectId) {
    if (!storage::IsSafeObjectId(objectId)) return std::nullopt;
    const std::string file = IOController::RequirePath() + objectId;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    try {
        return UtilityMethods::ReadFromJSON<SpaceObject>(storage::ReadStringFile(file));
    } catch (const std::exception& e) {
        engine::Log::Error("Space object " + engine::Escaped(objectId) +
                           " couldn't be read: " + e.what());
        return std::nullopt;
    }
}

}  // namespace Vantor
