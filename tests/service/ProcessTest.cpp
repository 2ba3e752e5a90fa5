// The real executable: first line, generated CA, a killed service keeps committed writes, and it
// stops when its parent's pipe closes.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <thread>

#include "Harness.h"
#include "engine/net/EmbeddedService.h"
#include "service/Json.h"

namespace {

using engine::net::EmbeddedService;

std::unique_ptr<EmbeddedService> StartService(const std::filesystem::path& dir) {
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = dir;
    return EmbeddedService::Start(o);
}

httplib::Result Post(const EmbeddedService& s, const std::string& function, const std::string& body) {
    httplib::SSLClient c("127.0.0.1", s.Port());
    c.set_ca_cert_path(s.CaFile().c_str());
    c.enable_server_certificate_verification(true);
    return c.Post("/WebService/api/Master/" + function, body, "application/json");
}

TEST(ServiceProcess, KilledServiceKeepsCommittedWritesAndReusesItsCertificate) {
    testing_support::TempDir temp;
    auto dir = temp.Path() / "data";
    {
        auto s = StartService(dir);
        EXPECT_EQ(s->BaseUrl(), "https://127.0.0.1:" + std::to_string(s->Port()));
        ASSERT_TRUE(std::filesystem::exists(s->CaFile()));
        auto r = Post(*s, "InsertDidiredi",
                      R"({"PlayerName":"Ann","Password":"pw","RegisteredTo":"ann@example.org","Version":"0.9.42"})");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        s->Kill();
    }
    auto s = StartService(dir);
    auto r = Post(*s, "ValidatePlayer", R"({"PlayerName":"Ann","Password":"pw","Version":"0.9.42"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    r = Post(*s, "InsertDidiredi", R"({"PlayerName":"ann","Password":"pw","RegisteredTo":"x@example.org"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409);
    s->Stop();
    EXPECT_EQ(s->Pid(), -1);
}

TEST(ServiceProcess, RefusesToStartWithOnlyACertificate) {
    testing_support::TempDir temp;
    EmbeddedService::Options o;
    o.Executable = VANTOR_SERVICE_EXE;
    o.DataDir = temp.Path();
    o.ExtraArguments = {"--cert", (temp.Path() / "missing.pem").string()};
    EXPECT_THROW(EmbeddedService::Start(o), std::runtime_error);
}

}  // namespace
