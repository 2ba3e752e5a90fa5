#pragma once
// The client's settings: settings.toml in the config folder, then environment overrides.
#include <filesystem>
#include <string>

namespace engine {

struct SettingsValues {
    // Web service base address (scheme and host, no trailing slash); empty: start the embedded
    // reference service on loopback. Env: VANTOR_SERVICE_URL.
    std::string ServiceBaseUrl;
    // CA bundle to trust for HTTPS; empty: the system's store. Env: VANTOR_CA_FILE.
    std::string CaFile;
    // Look-up servers: FTP server holding the script file, address-echo page, geocoding service.
    std::string FtpServer;
    std::string AddressEchoUrl;
    std::string GeocodingUrl;
    // The app's store page (forced-update alert).
    std::string StorePageUrl;
    // Digest given to a new player's password until one is chosen.
    std::string DefaultPasswordDigest;
};

class Settings {
public:
    // The values in force (loaded on first use).
    static const SettingsValues& Current();
    // Reads settings.toml from the config folder (or `file`) and the environment again.
    static void Load();
    static void LoadFrom(const std::filesystem::path& file);
    // Tests and the app's flags replace values directly.
    static void Set(const SettingsValues& values);
    static SettingsValues Defaults();
};

}  // namespace engine
