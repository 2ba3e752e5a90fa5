#pragma once
// A scene with a scene controller and a web-service client on the main camera, talking to a
// scriptable loopback HTTPS server; every callback a request gets is recorded.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "TestServer.h"
#include "engine/core/Core.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Multiplayer.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"
#include "storage/IOController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

namespace pipeline_test {

// What a request's callbacks saw.
struct Outcome {
    std::vector<std::string> calls;  // names of the callbacks, in order
    std::int64_t code = -1;
    std::string text;
    std::string error;
    bool Done() const { return !calls.empty(); }
};

inline RequestHandler Recording(Outcome& o) {
    RequestHandler h;
    auto status = [&o](const char* name) {
        return [&o, name](std::int64_t code, const std::string& text) {
            o.calls.push_back(name);
            o.code = code;
            o.text = text;
        };
    };
    h.NetworkError = [&o](const std::string& error) {
        o.calls.push_back("NetworkError");
        o.error = error;
    };
    h.OK = status("OK");
    h.Created = status("Created");
    h.BadRequest = status("BadRequest");
    h.Forbidden = status("Forbidden");
    h.NotFound = status("NotFound");
    h.NotAcceptable = status("NotAcceptable");
    h.Conflict = status("Conflict");
    h.InternalServerError = status("InternalServerError");
    return h;
}

class PipelineTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _saved = engine::Settings::Current();

        server = std::make_unique<testing_support::TestServer>();
        server->UseAsService();

        auto build = [this] {
            auto* camera = engine::SceneObject::Create("Main Camera");
            camera->AddComponent<SceneController>();
            web = camera->AddComponent<WebserviceController>();
        };
        engine::Scenes::Register("LoginScreen", build);
        LoadScene(build, "Arena");
    }

    void TearDown() override {
        EngineTest::TearDown();
        server.reset();
        engine::Settings::Set(_saved);
    }

    // Sends and steps frames until a callback has run.
    Outcome Request(const std::string& function, const std::string& form) {
        Outcome o;
        web->OpenRequest(function, form, Recording(o));
        EXPECT_TRUE(RunUntilReal([&] { return o.Done(); }, 20)) << function;
        return o;
    }

    // Sends with no callbacks and steps until the routine has ended.
    void RequestSilently(const std::string& function, const std::string& form) {
        engine::Ref<WebserviceController> w(web.Get());
        std::size_t before = w->RunningRoutines();
        w->OpenRequest(function, form);
        EXPECT_TRUE(RunUntilReal([&] { return !w || w->RunningRoutines() == before; }, 20))
            << function;
    }

    // Points the client at a loopback port nothing listens on.
    void UseClosedPort() {
        int port;
        {
            testing_support::TestServer gone;
            port = gone.Port();
        }
        auto v = engine::Settings::Current();
        v.ServiceBaseUrl = "https://127.0.0.1:" + std::to_string(port);
        engine::Settings::Set(v);
    }

    std::unique_ptr<testing_support::TestServer> server;
    engine::Ref<WebserviceController> web;

private:
    engine::SettingsValues _saved;
};

}  // namespace pipeline_test
