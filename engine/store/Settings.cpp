#include "engine/store/Settings.h"

#include <toml++/toml.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/store/DataFolders.h"
#include "engine/store/SafeFiles.h"

namespace engine {
namespace {

std::optional<SettingsValues>& Values() {
    static std::optional<SettingsValues> v;
    return v;
}

// Writers of the values (the first load, Load, Set) take turns.
std::mutex& WriteMutex() {
    static std::mutex m;
    return m;
}
std::optional<std::string> g_fileProblem;

// Each setting: its key in settings.toml, its environment variable and its field.
struct Field {
    const char* key;
    const char* env;
    std::string SettingsValues::*member;
};
const Field FIELDS[] = {
    {"ServiceBaseUrl", "VANTOR_SERVICE_URL", &SettingsValues::ServiceBaseUrl},
    {"CaFile", "VANTOR_CA_FILE", &SettingsValues::CaFile},
    {"FtpServer", "VANTOR_FTP_SERVER", &SettingsValues::FtpServer},
    {"AddressEchoUrl", "VANTOR_ADDRESS_ECHO_URL", &SettingsValues::AddressEchoUrl},
    {"GeocodingUrl", "VANTOR_GEOCODING_URL", &SettingsValues::GeocodingUrl},
    {"StorePageUrl", "VANTOR_STORE_PAGE_URL", &SettingsValues::StorePageUrl},
    {"DefaultPasswordDigest", "VANTOR_DEFAULT_PASSWORD_DIGEST",
     &SettingsValues::DefaultPasswordDigest},
    {"UrlOpener", "VANTOR_URL_OPENER", &SettingsValues::UrlOpener},
};

// The digest form a player's password travels in: Base64 of 64 bytes.
bool IsDigest(const std::string& text) {
    auto raw = crypto::Base64Decode(text);
    return raw && raw->size() == 64;
}

// A value from the file or the environment; a bad one is reported and the earlier value kept.
void Apply(SettingsValues& v, const Field& f, std::string value, const std::string& from) {
    if (f.member == &SettingsValues::DefaultPasswordDigest && !IsDigest(value)) {
        Log::Warning(
            fmt::format("{}: {} is not the Base64 text of a 64-byte digest; the default is used.",
                        from, f.key));
        return;
    }
    // Addresses are joined with paths later; a trailing slash would double them.
    if (f.member == &SettingsValues::ServiceBaseUrl || f.member == &SettingsValues::GeocodingUrl)
        while (!value.empty() && value.back() == '/') value.pop_back();
    v.*f.member = std::move(value);
}

// Reads the file's settings into `v`; returns what made the whole file unusable, logged.
std::optional<std::string> FromFile(SettingsValues& v, const std::filesystem::path& file) {
    auto r = files::ReadWhole(file);
    if (r.status == files::ReadResult::Status::Missing) return std::nullopt;
    std::optional<std::string> problem;
    toml::table table;
    if (r.status == files::ReadResult::Status::Failed) {
        problem = fmt::format("Settings file {} couldn't be read: {}", file.string(), r.error);
    } else {
        try {
            table = toml::parse(r.data, file.string());
        } catch (const toml::parse_error& e) {
            problem = fmt::format("Settings file {} has an error at line {}: {}", file.string(),
                                  e.source().begin.line, e.description());
        }
    }
    if (problem) {
        Log::Error(*problem);
        return problem;
    }
    for (auto&& [key, node] : table) {
        if (key.str() == "AllowInsecureLoopback") {
            if (auto* b = node.as_boolean())
                v.AllowInsecureLoopback = b->get();
            else
                Log::Warning(fmt::format(
                    "Settings file {}, line {}: AllowInsecureLoopback must be true or false.",
                    file.string(), node.source().begin.line));
            continue;
        }
        const Field* field = nullptr;
        for (auto& f : FIELDS)
            if (key.str() == f.key) field = &f;
        if (!field) {
            Log::Warning(fmt::format("Settings file {}, line {}: unknown setting '{}' ignored.",
                                     file.string(), key.source().begin.line, Escaped(key.str())));
            continue;
        }
        if (auto* s = node.as_string()) {
            Apply(
                v, *field, s->get(),
                fmt::format("Settings file {}, line {}", file.string(), node.source().begin.line));
        } else {
            Log::Warning(
                fmt::format("Settings file {}, line {}: {} must be text; the default is used.",
                            file.string(), node.source().begin.line, field->key));
        }
    }
    return std::nullopt;
}

void FromEnv(SettingsValues& v) {
    for (auto& f : FIELDS)
        if (const char* e = std::getenv(f.env))
            Apply(v, f, e, std::string("Environment variable ") + f.env);
    if (const char* e = std::getenv("VANTOR_ALLOW_INSECURE_LOOPBACK"))
        v.AllowInsecureLoopback = std::string_view(e) == "1" || std::string_view(e) == "true";
}

std::string Lowered(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The host of an address "scheme://host[:port][/...]", without brackets.
std::string HostOf(std::string_view url) {
    auto start = url.find("://");
    if (start == std::string_view::npos) return {};
    std::string_view rest = url.substr(start + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    if (!rest.empty() && rest.front() == '[') return Lowered(rest.substr(1, rest.find(']') - 1));
    return Lowered(rest.substr(0, rest.find(':')));
}

bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost" || host == "::1") return true;
    // 127.0.0.0/8, written as four plain numbers.
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots == 3;
}

}  // namespace

std::optional<std::string> ServiceAddressProblem(const SettingsValues& v) {
    const std::string& url = v.ServiceBaseUrl;
    if (url.empty()) return std::nullopt;
    std::string lower = Lowered(url);
    if (lower.rfind("https://", 0) == 0) return std::nullopt;
    if (lower.rfind("http://", 0) == 0 && v.AllowInsecureLoopback && IsLoopbackHost(HostOf(url)))
        return std::nullopt;
    if (lower.rfind("http://", 0) == 0 && IsLoopbackHost(HostOf(url)))
        return "The service address " + Escaped(url) +
               " is not https://: passwords would travel unencrypted. For development on this "
               "machine only, set AllowInsecureLoopback = true (or "
               "VANTOR_ALLOW_INSECURE_LOOPBACK=1).";
    return "The service address " + Escaped(url) +
           " is not https://: passwords would travel unencrypted, so nothing is sent to it.";
}

SettingsValues Settings::Defaults() {
    SettingsValues v;
    // Empty: the client starts the reference service on loopback and trusts its certificate.
    v.ServiceBaseUrl = "";
    v.CaFile = "";
    // No script server unless one is configured; the download then gives none.
    v.FtpServer = "";
    // No address-echo page and no geocoding service unless configured: nothing is sent to an
    // outside server by default, and those look-ups fail at once.
    v.AddressEchoUrl = "";
    v.GeocodingUrl = "";
    // A placeholder that resolves nowhere: a deployment sets its real store page.
    v.StorePageUrl = "https://vantor.example/store";
    // The digest of the empty password: what a record carries before the player has chosen one.
    // Written out: hashing it would start the crypto library before the first frame for nothing.
    v.DefaultPasswordDigest =
        "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==";
    // The freedesktop opener: it hands the address to the player's chosen browser.
    v.UrlOpener = "xdg-open";
    return v;
}

const SettingsValues& Settings::Current() {
    // The first use loads, exactly once, whichever thread gets here first (the reference
    // service's workers may): every caller returns after it, and no start-up order is needed.
    static std::once_flag firstLoad;
    std::call_once(firstLoad, [] {
        bool set;
        {
            std::lock_guard<std::mutex> lock(WriteMutex());
            set = Values().has_value();
        }
        if (!set) Load();
    });
    return *Values();
}

void Settings::Load() {
    std::filesystem::path file;
    try {
        file = File();
    } catch (const DataFolderError&) {
        // No config folder, so no file: the service needs none, the client refuses to run.
    }
    LoadFrom(file);
}

void Settings::LoadFrom(const std::filesystem::path& file) {
    SettingsValues v = Defaults();
    auto problem = file.empty() ? std::nullopt : FromFile(v, file);
    FromEnv(v);
    std::lock_guard<std::mutex> lock(WriteMutex());
    Values() = std::move(v);
    g_fileProblem = std::move(problem);
}

std::optional<std::string> Settings::FileProblem() {
    std::lock_guard<std::mutex> lock(WriteMutex());
    return g_fileProblem;
}

void Settings::Set(const SettingsValues& values) {
    std::lock_guard<std::mutex> lock(WriteMutex());
    Values() = values;
    g_fileProblem.reset();
}

std::filesystem::path Settings::File() {
    return DataFolders::ConfigDir() / "settings.toml";
}

}  // namespace engine
