/*
 * Gives each test a fresh service and client, with helpers that build JSON request bodies and read
 * the answers. SetUp fills config, passes it to Configure, starts the service and then points a
 * client at the port and certificate file the service reports. Requests go through Post and Get,
 * which turn an HTTP answer into a Reply; Register and Login build on Post and extract the session
 * token. The service calls back into the fixture for its clock and request log, so now is atomic
 * and logLines is guarded by logMutex.
 */
#pragma once
// A reference service started in this process on a free port in a temporary folder, and an
// HTTPS client that trusts the certificate authority the service made.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Harness.h"
#include "service/Json.h"
#include "service/WebService.h"

namespace service_tests {

// Status 0 marks a request that got no HTTP answer at all.
struct Reply {
    int status = 0;
    std::string body;
};

// The result carries its own surrounding quotes, so the body builders put it straight after the
// colon.
inline std::string Q(std::string_view s) {
    return service::JsonQuote(s);
}

// The token of a JSON-string answer.
inline std::string Unquote(const std::string& s) {
    // The size check keeps front() off an empty string and leaves a lone quote as it is. Escapes
    // inside are not decoded: "a\"b" comes back as a\"b.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetStaticState();
        temp = std::make_unique<testing_support::TempDir>();
        config.DataDir = temp->Path() / "service";
        // Cheap hashes keep the suite fast; the production parameters are measured in bench/.
        config.Argon2 = {1024, 1, 1};
        config.Threads = 8;
        // Reads now on each call, so a test moves the service's time by storing a new value there.
        config.Clock = [this] { return now.load(); };
        config.RequestLog = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        };
        // Runs after the defaults above and before the service is constructed, so an override can
        // replace any of them.
        Configure(config);
        web = std::make_unique<service::WebService>(config);
        port = web->Start();
        client = NewClient();
    }
    void TearDown() override {
        client.reset();
        // The service must end here, not in the fixture's destructor: logMutex and logLines are
        // declared after web and would be destroyed before it, although RequestLog uses both.
        web.reset();
        temp.reset();
        testing_support::ResetStaticState();
    }
    // Lets a test change the settings before the service starts.
    virtual void Configure(service::ServiceConfig&) {}

    std::unique_ptr<httplib::SSLClient> NewClient() {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
        c->set_ca_cert_path(web->CaFile().c_str());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(30);
        c->set_tcp_nodelay(true);
        return c;
    }

    static std::string Path(const std::string& function) {
        return "/WebService/api/Master/" + function;
    }

    Reply Post(const std::string& function, const std::string& body) {
        auto res = client->Post(Path(function), body, "application/json");
        // A transport failure is recorded without ending the test, which goes on with status 0. An
        // HTTP error such as 404 is an ordinary Reply for the test to judge.
        if (!res) {
            ADD_FAILURE() << "no answer to " << function << ": " << httplib::to_string(res.error());
            return {};
        }
        return {res->status, res->body};
    }
    Reply Get(const std::string& function, const std::string& version,
              const std::string& platform = "Linux") {
        httplib::Headers h{{"Version", version}, {"Platform", platform}};
        auto res = client->Get(Path(function), h);
        if (!res) {
            ADD_FAILURE() << "no answer to " << function;
            return {};
        }
        return {res->status, res->body};
    }

    static std::string PlayerBody(const std::string& name, const std::string& password,
                                  const std::string& email = "", const std::string& token = "",
                                  const std::string& extra = "") {
        // An empty email or token leaves its member out instead of sending an empty string. The
        // extra text goes in raw before the closing brace, so it must start with a comma, as in
        // ,"X":1.
        std::string s = "{\"$type\":\"Vantor.PlayerModel, Vantor\",\"PlayerName\":" + Q(name) +
                        ",\"Password\":" + Q(password) + ",\"Version\":\"0.9.42\"";
        if (!email.empty()) s += ",\"RegisteredTo\":" + Q(email);
        if (!token.empty()) s += ",\"SessionToken\":" + Q(token);
        return s + extra + "}";
    }
    static std::string SessionBody(const std::string& name, const std::string& token) {
        return "{\"$type\":\"Webservice.Models.SessionTokenModel, Vantor\",\"PlayerName\":" +
               Q(name) + ",\"SessionToken\":" + Q(token) + "}";
    }

    // Registers and returns the session token of the answer.
    std::string Register(const std::string& name, const std::string& password,
                         const std::string& email) {
        Reply r = Post("InsertDidiredi", PlayerBody(name, password, email));
        EXPECT_EQ(r.status, 200) << name;
        auto token = JsonMember(r.body, "SessionToken");
        return token ? *token : std::string();
    }
    std::string Login(const std::string& name, const std::string& password) {
        Reply r = Post("ValidatePlayer", PlayerBody(name, password));
        EXPECT_EQ(r.status, 200) << name;
        return Unquote(r.body);
    }

    static std::optional<std::string> JsonMember(const std::string& json, const std::string& name) {
        try {
            return service::JsonObject::Parse(json).OptionalString(name);
        } catch (...) {
            // An answer that isn't a JSON object looks the same as one without the member, so
            // Register returns an empty token for it.
            return std::nullopt;
        }
    }

    // One query's rows straight from the database file, for what no web function returns.
    std::vector<std::vector<std::string>> Query(const std::string& sql) {
        sqlite3* db = nullptr;
        std::vector<std::vector<std::string>> rows;
        if (sqlite3_open_v2(web->DatabaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << "can't open the database";
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* s = nullptr;
        // A failed prepare leaves s null, which skips the loop; finalizing null does nothing.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db);
        while (s && sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                auto* t = sqlite3_column_text(s, i);
                // SQL NULL becomes an empty string, so a test can't tell the two apart here.
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return rows;
    }

    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    std::unique_ptr<testing_support::TempDir> temp;
    service::ServiceConfig config;
    std::atomic<std::int64_t> now{1'800'000'000};
    std::unique_ptr<service::WebService> web;
    int port = 0;
    std::unique_ptr<httplib::SSLClient> client;
    std::mutex logMutex;
    std::vector<std::string> logLines;
};

}  // namespace service_tests
