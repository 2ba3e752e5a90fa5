#pragma once
// The headless tour: the account flow gone through with the client's own operations against the
// service the settings point at, each step said on standard output as it happens. It registers a
// player and posts a score: it plays in a throw-away data folder unless the user named one, and
// says what it leaves behind and where.
#include <filesystem>
#include <string>

namespace apps {

// A data folder of the tour's own: made private under the temporary folder, and removed with
// everything in it (the embedded service's data too) when it goes.
class TourDataFolder {
public:
    TourDataFolder();  // throws std::runtime_error when it can't be made
    ~TourDataFolder();
    TourDataFolder(const TourDataFolder&) = delete;
    TourDataFolder& operator=(const TourDataFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Where the tour's player, files and score end up.
struct TourPlace {
    std::filesystem::path DataDir;
    bool DataThrownAway = false;     // DataDir is a TourDataFolder
    std::string ServiceUrl;          // the service the player is registered with
    bool ServiceThrownAway = false;  // the client's own service, with its data in DataDir
};

// Runs the tour for at most `seconds` of real time; true when every step succeeded.
bool RunHeadlessTour(double seconds, const TourPlace& place);

}  // namespace apps
