#pragma once
// The session's shared state, held for the whole run and across scene changes: the current
// player, the online flags and the player's space objects; and the player's local files.
// A static facade.
//
// PlayerModel is the one current player. Login, guest and registration answers replace the
// pointer with a new record; nobody edits the record in place or keeps a copy, so code that
// needs the current player reads IOController::PlayerModel anew each time.
//
// The files live in the player's folder _Path (set by SetPlayerPasswordLocal): the data folder,
// then the player's name made one safe folder name. Operations that need the folder before it
// is set, or whose file is missing or unreadable, throw storage::StoreError; the files they
// would change stay as they were.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/Fetch.h"
#include "storage/StoreFiles.h"
#include "world/SpaceObject.h"

namespace Vantor {
struct PlayerModel;
}

class IOController {
public:
    IOController() = delete;

    // The current player, or none.
    static std::shared_ptr<Vantor::PlayerModel> PlayerModel;
    // The web service's version check has succeeded in this run.
    static bool Online;
    // True until the login screen has been shown once.
    static bool JustLoggedIn;
    // Loading stage of the space objects; LoadSpaceObjectsLocal sets 4 when it has finished.
    static std::int32_t FinishedLoadingSpaceObjects;
    // The player's space objects as the scenes hold them; none counts as empty.
    static std::optional<std::vector<SpaceObject>> SpaceObjectList;
    // The player's folder, ending in "/"; empty until SetPlayerPasswordLocal.
    static std::string _Path;

    // Back to a fresh run's state: no player, offline, just started, no objects, no folder.
    static void Reset();

    // Names the folder after the current player (creating it), saves the player record, then
    // keeps the digest of `password` in "pw.dat".
    static void SetPlayerPasswordLocal(const std::string& password);
    // Names the folder after the current player (creating it) and nothing more: no file is
    // written. StoreError without a current player.
    static void OpenCurrentPlayerFolder();
    // Whether `password` has the digest kept in "pw.dat". `playerId` is not used.
    static bool LocalPlayerPasswordCorrect(const std::string& playerId,
                                           const std::string& password);
    // "Player.dat": the JSON of the current player.
    static void SavePlayerLocal();

    // Forwarded to the web service while online (InsertHighScore); nothing otherwise.
    static void AddHighScore(const std::string& statistic, const std::string& score);
    // Uploads the image's bytes for the current player; never throws, logs a failure.
    static void AddImage(const std::string& image, const std::string& filename);

    // The first object in SpaceObjectList with the id, or none. Valid until the list changes.
    static SpaceObject* GetSpaceObject(const std::string& objectId);
    // How many objects in SpaceObjectList are of the kind named exactly `spaceObjectType`.
    static std::int32_t SpaceObjectCount(const std::string& spaceObjectType);

    // The saved objects in index order; entries without a file, or not a safe file name, are
    // passed over. A file that is not a space object throws, and nothing is returned.
    static std::vector<SpaceObject> LoadSpaceObjectsLocal();
    // The index without line breaks; "" when there is none.
    static std::string GetLocalSpaceObjectsIndex();
    // Takes every "<contractId>;" out of "Contracts.dat".
    static void RemoveContractLocal(const std::string& contractId);

    // Look-ups of outside information (NetworkLookups.cpp); each waits for its answer and none
    // throws. The servers are the settings FtpServer, AddressEchoUrl and GeocodingUrl; an empty
    // one fails the look-up at once.
    //
    // The lines of "/Player/script.txt" on the script server (an empty file: no lines); none on
    // any failure, or when the server stays silent past LookupLimits.
    static std::optional<std::vector<std::string>> OpenScriptFileFromFTP();
    // The text between "Address: " and the last "</body>" of the address-echo page; none (and
    // Online cleared) when the page can't be had or holds no such piece.
    static std::optional<std::string> GetPublicIP();
    // Latitude and longitude from the first "location" of the geocoding answer; zeros for what
    // is not found.
    static std::array<double, 2> FindCoordinates(const std::string& pCity,
                                                 const std::string& pCountry);
    // How long a look-up may wait for a connection and for a stalled transfer.
    static engine::net::FetchLimits LookupLimits;

    // The player's folder for `playerName` (ending in "/"); StoreError for the empty name.
    static std::string PlayerFolder(const std::string& playerName);
    // _Path, or StoreError when no player folder has been set in this run.
    static const std::string& RequirePath();
};
