#include "storage/IOController.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Guid.h"
#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/json/JsonSettings.h"
#include "engine/store/DataFolders.h"
#include "engine/store/SafeFiles.h"
#include "storage/Hash.h"
#include "storage/ListedIds.h"
#include "storage/LocalPlayController.h"
#include "storage/StoreFiles.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"
#include "world/UtilityMethods.h"

namespace fs = std::filesystem;
using storage::StoreError;

// Reset repeats these starting values, so a changed default has to be changed there too.
std::shared_ptr<Vantor::PlayerModel> IOController::PlayerModel;
bool IOController::Online = false;
bool IOController::JustLoggedIn = true;
std::int32_t IOController::FinishedLoadingSpaceObjects = 0;
std::optional<std::vector<SpaceObject>> IOController::SpaceObjectList;
std::string IOController::_Path;

// Clears memory only; the files stay on disk. The remembered index ids go as well, since they
// belong to the folder being forgotten.
void IOController::Reset() {
    PlayerModel.reset();
    Online = false;
    JustLoggedIn = true;
    FinishedLoadingSpaceObjects = 0;
    SpaceObjectList.reset();
    _Path.clear();
    storage::ListedIds::Forget();
}

namespace {

constexpr const char* PLAYER_FILE = "Player.dat";
constexpr const char* PASSWORD_FILE = "pw.dat";
constexpr const char* INDEX_FILE = "SpaceObjects.dat";
constexpr const char* CONTRACTS_FILE = "Contracts.dat";

// Writes killed before their rename leave temporaries beside the store's files; they are ours
// when they name one of those files or a space object.
void RemoveStaleTemporaries(const std::string& folder) {
    // A further store file needs its name added to this test, unless IsSafeObjectId already
    // accepts it.
    int n = engine::files::RemoveStaleTemporaries(folder, [](std::string_view name) {
        return name == PLAYER_FILE || name == PASSWORD_FILE || name == INDEX_FILE ||
               name == CONTRACTS_FILE || storage::IsSafeObjectId(name);
    });
    if (n > 0)
        engine::Log::Info(
            fmt::format("Removed {} temporary files left by interrupted writes in {}", n, folder));
}

// Mends the index after a crash: a torn last entry is cut, and an object file whose id never
// reached the index (its file is written first; the index's end may be lost) is listed again,
// oldest first. Returns the mended text, the same text when nothing was wrong.
std::string MendedIndex(const std::string& path, std::string index) {
    // Doubles as the changed flag: the index is written back only when a note was added.
    std::vector<std::string> notes;
    if (!storage::ListTailWhole(index)) {
        index = storage::WithoutTornTail(index);
        notes.push_back("cut a torn last entry");
    }
    // The set holds views into `index`, so every look-up must come before the loop below appends
    // to that string. Only ids closed by ";" count as listed.
    std::unordered_set<std::string_view> listed;
    for (std::size_t from = 0, end; (end = index.find(';', from)) != std::string::npos;
         from = end + 1)
        listed.insert(std::string_view(index).substr(from, end - from));
    std::vector<std::pair<fs::file_time_type, std::string>> lost;
    std::error_code ec;
    // With the error code given, a folder that can't be read ends the scan instead of throwing,
    // and whatever was found so far is still listed.
    for (fs::directory_iterator it(path, ec), done; !ec && it != done; it.increment(ec)) {
        // 36 is the length of a GUID written with hyphens: 32 digits and 4 hyphens.
        std::string name = it->path().filename().string();
        // Object ids are GUID texts; files moved aside and temporaries never look like one.
        if (name.size() != 36 || listed.count(name) || !engine::Guid::TryParse(name)) continue;
        std::error_code e2;
        if (!it->is_regular_file(e2)) continue;
        lost.emplace_back(it->last_write_time(e2), name);
    }
    if (!lost.empty()) {
        // Pairs compare by write time first and by name on a tie, so the order doesn't depend on
        // the directory's. With B older than C, "A;" becomes "A;B;C;".
        std::sort(lost.begin(), lost.end());
        for (auto& [when, name] : lost) index += name + ";";
        notes.push_back(fmt::format("listed {} unlisted space objects", lost.size()));
    }
    if (!notes.empty()) {
        // An exception from this write isn't caught here and ends the load.
        Vantor::LocalPlayController::WriteLocalSpaceObjectsIndex(index);
        engine::Log::Info(
            fmt::format("Mended the space-object index in {}: {}", path, fmt::join(notes, ", ")));
    }
    return index;
}

}  // namespace

// Callers append file names directly, so the closing slash is required: data folder "/data" and
// safe name "Ann" give "/data/Ann/".
std::string IOController::PlayerFolder(const std::string& playerName) {
    return engine::DataFolders::DataDir().string() + "/" + storage::SafeFolderName(playerName) +
           "/";
}

namespace {
// The player's folder, made private when missing; one others may write in is refused.
std::string EnsurePlayerFolder(const std::string& playerName) {
    std::string folder = IOController::PlayerFolder(playerName);
    try {
        engine::DataFolders::Ensure(folder);
    } catch (const engine::DataFolderError& e) {
        throw StoreError(e.what());
    }
    return folder;
}
}  // namespace

// Returns a reference to the static itself, so a held result changes with Reset or a change of
// folder.
const std::string& IOController::RequirePath() {
    if (_Path.empty())
        throw StoreError("no player folder yet: the local password has not been set in this run");
    return _Path;
}

void IOController::SetPlayerPasswordLocal(const std::string& password) {
    if (!PlayerModel) throw StoreError("no current player to keep a local password for");
    std::string folder = EnsurePlayerFolder(PlayerModel->PlayerName);
    _Path = folder;
    RemoveStaleTemporaries(folder);
    SavePlayerLocal();
    storage::WriteStringFile(_Path + PASSWORD_FILE, UtilityMethods::GetHash(password));
}

void IOController::OpenCurrentPlayerFolder() {
    if (!PlayerModel) throw StoreError("no current player to open a folder for");
    std::string folder = EnsurePlayerFolder(PlayerModel->PlayerName);
    if (folder != _Path) RemoveStaleTemporaries(folder);
    _Path = folder;
}

bool IOController::LocalPlayerPasswordCorrect(const std::string& playerId,
                                              const std::string& password) {
    std::string kept = storage::ReadStringFile(RequirePath() + PASSWORD_FILE);
    // The comparison's duration doesn't tell how much of the digest matched.
    return engine::crypto::ConstantTimeEquals(kept, UtilityMethods::GetHash(password));
}

void IOController::SavePlayerLocal() {
    const std::string& path = RequirePath();
    // Writing "null" over a saved record would lose it.
    if (!PlayerModel) throw StoreError("no current player to save");
    storage::WriteTextFile(path + PLAYER_FILE,
                           Webservice::Models::ToJson(*PlayerModel, engine::DefaultJsonSettings()));
}

// Offline or without a web service instance the score is dropped silently. Unlike in AddImage, an
// exception from the call reaches the caller.
void IOController::AddHighScore(const std::string& statistic, const std::string& score) {
    if (!Online) return;
    if (auto* web = WebserviceController::Instance()) web->InsertHighScore(statistic, score);
}

void IOController::AddImage(const std::string& image, const std::string& filename) {
    try {
        // Thrown only to reach the handler below, so missing preconditions and failed uploads are
        // logged the same way.
        if (!PlayerModel) throw std::runtime_error("no current player");
        auto* web = WebserviceController::Instance();
        if (!web) throw std::runtime_error("no web service in this scene");
        web->UploadImage(PlayerModel->PlayerName, image, filename);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Unable to add image: ") + e.what());
    }
}

SpaceObject* IOController::GetSpaceObject(const std::string& objectId) {
    if (!SpaceObjectList) return nullptr;
    // Iterates by reference because the address of the list's own element is returned.
    for (auto& o : *SpaceObjectList)
        if (o.ObjectId == objectId) return &o;
    return nullptr;
}

std::int32_t IOController::SpaceObjectCount(const std::string& spaceObjectType) {
    if (!SpaceObjectList) return 0;
    return std::int32_t(
        std::count_if(SpaceObjectList->begin(), SpaceObjectList->end(), [&](const SpaceObject& o) {
            return Enumerations::NameOf(o.SpaceObjectType) == spaceObjectType;
        }));
}

// Returns the objects without touching SpaceObjectList; storing them there is up to the caller.
std::vector<SpaceObject> IOController::LoadSpaceObjectsLocal() {
    const std::string& path = RequirePath();
    std::vector<SpaceObject> list;
    std::string index = MendedIndex(path, GetLocalSpaceObjectsIndex());
    std::size_t from = 0;
    // "A;B;" yields "A", "B" and an empty piece, then stops; an empty index yields one empty
    // piece. The exit test stands at the end so that the last piece is handled too.
    while (true) {
        std::size_t end = index.find(';', from);
        std::string piece =
            index.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // The empty piece after the last ";" and any id that is no plain file name are skipped.
        std::error_code ec;
        // The id is checked before it is used in a path. A failing file query counts as no file.
        if (storage::IsSafeObjectId(piece) && fs::is_regular_file(path + piece, ec)) {
            try {
                list.push_back(UtilityMethods::ReadFromJSON<SpaceObject>(
                    storage::ReadStringFile(path + piece)));
            } catch (const std::exception& e) {
                // One damaged file costs only its own object; it is kept aside for a look.
                auto kept = engine::files::MoveAside(path + piece, "unreadable");
                engine::Log::Error(fmt::format("Space object {} couldn't be read ({}); {}",
                                               engine::Escaped(piece), e.what(),
                                               kept ? "it was kept as " + kept->filename().string()
                                                    : std::string("it couldn't be moved aside")));
            }
        }
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Reached for an empty list too, but not when the folder or the index made the load throw.
    FinishedLoadingSpaceObjects = 4;
    return list;
}

std::string IOController::GetLocalSpaceObjectsIndex() {
    std::string file = RequirePath() + INDEX_FILE;
    // Taken before the read so that it can be compared with the state afterwards.
    auto before = storage::FileState::Of(file);
    if (!before.exists) {
        storage::ListedIds::Remember(file, "", before);
        return "";
    }
    std::string text = storage::ReadTextFile(file);
    // Without this, the break after the last ";" would become a piece of its own: "A;\r\n" is
    // reduced to "A;".
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    // Remembered only when nothing changed the file while it was read.
    if (storage::FileState::Of(file) == before) storage::ListedIds::Remember(file, text, before);
    // The text is returned even when the file changed meanwhile; only the remembering is skipped.
    return text;
}

void IOController::RemoveContractLocal(const std::string& contractId) {
    // An empty id would take out every ";" and run the contracts together.
    if (contractId.empty()) throw StoreError("no contract id to remove");
    std::string file = RequirePath() + CONTRACTS_FILE;
    std::string text = storage::ReadTextFile(file);
    // The separator goes with the id: removing "A" from "A;B;A;" leaves "B;".
    std::string kept = storage::RemoveEvery(text, contractId + ";");
    // The writer adds the line break again; without this each rewrite would add one more.
    while (!kept.empty() && (kept.back() == '\n' || kept.back() == '\r')) kept.pop_back();
    // Runs even when nothing matched, so the file is rewritten on each successful call.
    storage::WriteTextFile(file, kept);
}
