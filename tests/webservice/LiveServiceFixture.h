#pragma once
// The account scene talking to the real reference service, started in this process on a free
// loopback port in the test's temporary folder; the client trusts the authority it made.
#include <httplib.h>

#include <ctime>
#include <mutex>

#include "AccountFixture.h"
#include "service/Mailer.h"
#include "service/WebService.h"

namespace account_test {

class LiveServiceTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        service::ServiceConfig config;
        config.DataDir = DataDir() / "service";
        config.Argon2 = {1024, 1, 1};  // cheap hashes keep the suite fast
        config.Threads = 8;
        config.RequestLog = [this](std::string_view line) {
            std::lock_guard lock(_logMutex);
            _requests.emplace_back(line);
        };
        live = std::make_unique<service::WebService>(config);
        int port = live->Start();
        auto settings = engine::Settings::Current();
        settings.ServiceBaseUrl = "https://127.0.0.1:" + std::to_string(port);
        settings.CaFile = live->CaFile().string();
        engine::Settings::Set(settings);
    }

    void TearDown() override {
        AccountTest::TearDown();
        live.reset();
    }

    // The function and status of every request the service has answered, as "Function status".
    std::vector<std::string> Answered() {
        std::lock_guard lock(_logMutex);
        std::vector<std::string> out;
        for (const auto& line : _requests) {
            // "request <function> <status> <ms> ms"
            auto a = line.find(' ') + 1, b = line.find(' ', a), c = line.find(' ', b + 1);
            out.push_back(line.substr(a, c - a));
        }
        return out;
    }
    void ForgetAnswered() {
        std::lock_guard lock(_logMutex);
        _requests.clear();
    }

    // Another device logging in with the same account: its own HTTPS client, outside the game.
    int LoginElsewhere(const std::string& name, const std::string& password) {
        httplib::SSLClient other("127.0.0.1", live->Port());
        other.set_ca_cert_path(live->CaFile().c_str());
        other.enable_server_certificate_verification(true);
        Vantor::PlayerModel record;
        record.PlayerName = name;
        record.Password = password;
        record.Version = WebserviceController::VERSION;
        auto res = other.Post("/WebService/api/Master/ValidatePlayer",
                              Webservice::Models::ToJson(record), "application/json");
        return res ? res->status : -1;
    }

    // Registers through the client in the login scene and waits for the service's record.
    void RegisterThroughTheClient(const std::string& email, const std::string& name,
                                  const std::string& password) {
        web->InsertPlayer(email, name, password, label);
        ASSERT_TRUE(RunUntilReal(
            [&] {
                return IOController::PlayerModel && IOController::PlayerModel->PlayerName == name;
            },
            20));
    }

    // The temporary password of the last reset mail in the outbox (its indented line), opened
    // by the service's own sender.
    std::string TemporaryPasswordFromOutbox() {
        auto mail = live->Store().PendingMail(10, 100);
        if (mail.empty()) return "";
        auto opened = live->Mail().Open(mail.back().Body, std::time(nullptr));
        if (!opened) return "";
        const std::string& text = *opened;
        auto at = text.find("\n    ");
        if (at == std::string::npos) return "";
        return text.substr(at + 5, text.find('\n', at + 5) - at - 5);
    }

    std::unique_ptr<service::WebService> live;

private:
    std::mutex _logMutex;
    std::vector<std::string> _requests;
};

}  // namespace account_test
