// The service's request handling as the HTTPS front hands it over: a function (by its first
// byte one of the web functions, or the raw first line), headers and a body, against real
// SQLite storage in a temporary folder. Every request ends in a status; 500 would be a fault.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "service/Api.h"
#include "service/Passwords.h"
#include "service/ServiceConfig.h"
#include "service/SqliteStorage.h"
#include "webservice/models/WebFunctions.h"

namespace {

struct Service {
    Service() {
        char tmpl[] = "/tmp/vantor-fuzz-service-XXXXXX";
        dir = ::mkdtemp(tmpl);
        config.DataDir = dir;
        config.Argon2 = {8, 1, 1};
        config.Clock = [] { return std::int64_t(1'800'000'000); };
        storage = std::make_unique<service::SqliteStorage>(dir / "vantor.db");
        passwords = std::make_unique<service::Passwords>(config.Argon2);
        api =
            std::make_unique<service::Api>(config, *storage, *passwords, nullptr, dir / "uploads");
        // A player to act as, so the functions behind a session are reached.
        service::ApiRequest r;
        r.Function = "InsertDidiredi";
        r.Body =
            R"({"PlayerName":"Ann","Password":"pw","RegisteredTo":"ann@example.org","Version":"0.9.42"})";
        api->Call(r);
    }
    ~Service() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    service::ServiceConfig config;
    std::unique_ptr<service::SqliteStorage> storage;
    std::unique_ptr<service::Passwords> passwords;
    std::unique_ptr<service::Api> api;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Service s;
    std::string input(reinterpret_cast<const char*>(data), size);
    service::ApiRequest r;
    r.RemoteAddress = "127.0.0.1";
    std::size_t pick = input.empty() ? 0 : static_cast<unsigned char>(input[0]);
    std::string rest = input.empty() ? input : input.substr(1);
    constexpr std::size_t FUNCTIONS = engine::EnumInfo<Webservice::WebFunction>::Count;
    if (pick < FUNCTIONS * 12) {
        r.Function = engine::NameOf(Webservice::WebFunction(pick % FUNCTIONS));
        r.Body = rest;
    } else {
        auto nl = rest.find('\n');
        r.Function = rest.substr(0, nl);
        r.Body = nl == std::string::npos ? "" : rest.substr(nl + 1);
    }
    r.VersionHeader = r.Body.size() % 2 ? "0.9.42" : r.Body.substr(0, 8);
    r.PlatformHeader = "Linux";
    service::ApiReply reply = s.api->Call(r);
    if (reply.Status == 500) std::abort();
    return 0;
}
