#include "LiveService.h"

#include <httplib.h>

#include <algorithm>
#include <ctime>

#include "engine/store/Settings.h"
#include "service/Mailer.h"
#include "service/WebService.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

namespace testing_support {

LiveService::LiveService(const std::filesystem::path& dataDir, int threads) {
    service::ServiceConfig config;
    config.DataDir = dataDir;
    config.Argon2 = {1024, 1, 1};  // cheap hashes keep the suite fast
    config.Threads = threads;
    config.RequestLog = [this](std::string_view line) {
        std::lock_guard lock(_mutex);
        _lines.emplace_back(line);
    };
    _web = std::make_unique<service::WebService>(config);
    int port = _web->Start();
    // The current settings are copied and only two fields changed, so the others keep their
    // values. This has to follow Start, which returns the port.
    auto settings = engine::Settings::Current();
    settings.ServiceBaseUrl = "https://127.0.0.1:" + std::to_string(port);
    settings.CaFile = _web->CaFile().string();
    engine::Settings::Set(settings);
}

// The service first: a request it still answers while stopping logs into _lines, which the
// members' own order would destroy before it.
LiveService::~LiveService() {
    _web.reset();
}

int LiveService::Port() const {
    return _web->Port();
}

std::vector<std::string> LiveService::Answered() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> out;
    for (const auto& line : _lines) {
        // "request <function> <status> <ms> ms"
        auto a = line.find(' ') + 1, b = line.find(' ', a), c = line.find(' ', b + 1);
        // For "request ValidatePlayer 200 12 ms" a is 8, b is 22 and c is 26, so 18 characters
        // from 8 on give "ValidatePlayer 200".
        out.push_back(line.substr(a, c - a));
    }
    return out;
}

std::size_t LiveService::AnsweredCount(const std::string& function) const {
    std::lock_guard lock(_mutex);
    return std::count_if(_lines.begin(), _lines.end(), [&](const std::string& line) {
        // The trailing space makes the whole function name match, so a name that merely begins
        // another isn't counted for it.
        return line.rfind("request " + function + " ", 0) == 0;
    });
}

void LiveService::ForgetAnswered() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

int LiveService::Post(const std::string& function, const std::string& body,
                      std::string* answer) const {
    httplib::SSLClient other("127.0.0.1", Port());
    other.set_ca_cert_path(_web->CaFile().c_str());
    other.enable_server_certificate_verification(true);
    auto res = other.Post("/WebService/api/Master/" + function, body, "application/json");
    if (!res) return -1;
    if (answer) *answer = res->body;
    return res->status;
}

int LiveService::LoginElsewhere(const std::string& name, const std::string& password) const {
    Vantor::PlayerModel record;
    record.PlayerName = name;
    record.Password = password;
    // The record carries the client's own version, so the service sees the same version as from
    // the client under test.
    record.Version = WebserviceController::VERSION;
    return Post("ValidatePlayer", Webservice::Models::ToJson(record));
}

std::string LiveService::TemporaryPasswordFromOutbox() {
    auto mail = _web->Store().PendingMail(10, 100);
    if (mail.empty()) return "";
    auto opened = _web->Mail().Open(mail.back().Body, std::time(nullptr));
    if (!opened) return "";
    const std::string& text = *opened;
    // The mark is a line break and four spaces, five characters, hence the + 5. In "Hi\n
    // abc\nBye" at is 2, the text starts at 7 and the next break is at 10, so 10 - 2 - 5 = 3
    // characters are taken: "abc".
    auto at = text.find("\n    ");
    if (at == std::string::npos) return "";
    return text.substr(at + 5, text.find('\n', at + 5) - at - 5);
}

}  // namespace testing_support
