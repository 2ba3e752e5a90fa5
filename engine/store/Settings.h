#pragma once
// The client's settings: defaults, then settings.toml in the config folder, then environment
// overrides. The file's keys are the field names below (ServiceBaseUrl = "https://..."); the
// variables, in field order: VANTOR_SERVICE_URL, VANTOR_CA_FILE, VANTOR_FTP_SERVER,
// VANTOR_ADDRESS_ECHO_URL, VANTOR_GEOCODING_URL, VANTOR_STORE_PAGE_URL,
// VANTOR_DEFAULT_PASSWORD_DIGEST, VANTOR_URL_OPENER. A missing file is no error. A file that can't
// be read or has a syntax error is logged (file and line) and kept as FileProblem(): the client
// does not start with it, since the service address it names would be lost; the values are the
// defaults and the environment meanwhile.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

struct SettingsValues {
    // Web service base address (scheme and host, no trailing slash); empty: start the embedded
    // reference service on loopback. Env: VANTOR_SERVICE_URL.
    std::string ServiceBaseUrl;
    // CA bundle to trust for HTTPS; empty: the system's store. Env: VANTOR_CA_FILE.
    std::string CaFile;
    // Look-up servers: the FTP server holding the script file ("ftp://host[:port]", empty: none),
    // the address-echo page (full address), the geocoding service (origin; its path is added).
    std::string FtpServer;
    std::string AddressEchoUrl;
    std::string GeocodingUrl;
    // The app's store page (forced-update alert).
    std::string StorePageUrl;
    // Digest given to a new player's password until one is chosen: Base64 of a 64-byte digest
    // (by default the digest of the empty password).
    std::string DefaultPasswordDigest;
    // The program (and leading arguments, split at blanks) that opens a web address in the
    // player's browser; it gets the address as its last argument. Env: VANTOR_URL_OPENER.
    std::string UrlOpener;
    // Lets the service address be plain http:// to this machine (127.x, localhost, ::1) for
    // development: passwords then travel unencrypted. Never anything but loopback. File key
    // AllowInsecureLoopback = true; env VANTOR_ALLOW_INSECURE_LOOPBACK=1.
    bool AllowInsecureLoopback = false;
};

// Why the client must not send to `values.ServiceBaseUrl` (not https://, and not an allowed
// loopback development address); nothing when it may, or when no address is set.
std::optional<std::string> ServiceAddressProblem(const SettingsValues& values);

class Settings {
public:
    // The values in force, loaded on first use exactly once, from whichever thread comes first.
    static const SettingsValues& Current();
    // Reads settings.toml from the config folder (or `file`) and the environment again.
    static void Load();
    static void LoadFrom(const std::filesystem::path& file);
    // What was wrong with the settings file at the last load, as logged; none when it was read
    // (or is missing).
    static std::optional<std::string> FileProblem();
    // Tests and the app's flags replace values directly. Load and Set are for start-up and the
    // main thread: a reference from Current() sees the new values in place.
    static void Set(const SettingsValues& values);
    static SettingsValues Defaults();
    // settings.toml in the config folder in force now.
    static std::filesystem::path File();
};

}  // namespace engine
