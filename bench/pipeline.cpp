// The request pipeline against a loopback HTTPS keep-alive server: sequential POSTs through
// OpenRequest against a plain libcurl loop that reuses one connection, both in this run (and
// again with every thread on one CPU); the TLS handshakes a sequential run costs; and 100
// requests in flight at once.
//
// The frame loop is stepped as fast as the network allows: an idle frame waits on the client's
// sockets until one has something to do, so the figures measure the pipeline, not frame pacing.
// The wait's cap is long on purpose: a cap of 1 ms cost the pipeline's side about 5 us a request
// more than the plain loop's (whose libcurl waits up to a second), most likely the price of a
// timer shorter than the kernel's tick (4 ms here), which reprograms the virtual machine's timer
// on every wait; 2 ms still cost about 3 us, 5 ms nothing. The cost was hidden while client and
// server ran on CPUs of their own and counted in full when they shared one, as on a busy
// machine: the ratio then fell from about 0.96 to 0.85.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Harness.h"
#include "TestServer.h"
#include "engine/core/Core.h"
#include "engine/net/HttpClient.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Settings.h"
#include "scene/SceneController.h"
#include "webservice/WebserviceController.h"
#include "webservice/models/Json.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long an idle frame waits for the network at most (see above).
constexpr int IDLE_WAIT_MS = 50;

struct World {
    testing_support::TempDir dir;
    std::unique_ptr<engine::Engine> eng;
    std::unique_ptr<testing_support::TestServer> server;
    engine::Ref<WebserviceController> web;
    std::string body;

    World() {
        engine::Log::SetConsole(false);
        engine::DataFolders::SetOverride(dir.Path());
        eng = std::make_unique<engine::Engine>();
        server = std::make_unique<testing_support::TestServer>();
        server->UseAsService();
        server->ScriptDefault({200, "\"ok\""});
        engine::Scenes::Register("Arena", [this] {
            auto* camera = engine::SceneObject::Create("Main Camera");
            camera->AddComponent<SceneController>();
            web = camera->AddComponent<WebserviceController>();
        });
        engine::Scenes::Load("Arena");
        Vantor::PlayerModel player("pilot");
        player.SessionToken = "0123456789abcdef0123456789abcdef";
        body = Webservice::Models::ToJson(player);
    }
    ~World() {
        eng.reset();
        server.reset();
        engine::DataFolders::SetOverride(std::nullopt);
    }

    // Steps frames until `done` holds or `seconds` of real time have passed.
    bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
        auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (Clock::now() > end) return false;
            eng->Step(1.0f / 60.0f);
            if (!done()) engine::net::HttpClient::Shared().Wait(IDLE_WAIT_MS);
        }
        return true;
    }

    // One POST through OpenRequest, waited for; true when its OK callback ran.
    bool PostOnce() {
        bool ok = false;
        RequestHandler h;
        h.OK = [&ok](std::int64_t, const std::string&) { ok = true; };
        web->OpenRequest("UpdatePlayer", body, h);
        return RunUntil([&] { return ok; });
    }
};

std::unique_ptr<World> g_world;

World& TheWorld() {
    if (!g_world) g_world = std::make_unique<World>();
    return *g_world;
}

// The baseline: one easy handle, one connection, the same request.
struct RawCurl {
    CURL* easy = curl_easy_init();
    curl_slist* headers = nullptr;
    std::string answer;
    RawCurl(const std::string& url, const std::string& caFile, const std::string& body) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
                static_cast<std::string*>(u)->append(d, s * n);
                return s * n;
            });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
    }
    ~RawCurl() {
        curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    bool PostOnce() {
        answer.clear();
        long status = 0;
        bool ok = curl_easy_perform(easy) == CURLE_OK;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return ok && status == 200;
    }
    long Connects() {
        long n = 0;
        curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &n);
        return n;
    }
};

std::unique_ptr<RawCurl> MakeRaw() {
    World& w = TheWorld();
    return std::make_unique<RawCurl>(w.server->ServiceRoot() + "/UpdatePlayer",
                                     w.server->AuthorityFile().string(), w.body);
}

void BM_OpenRequestPost(benchmark::State& state) {
    World& w = TheWorld();
    for (auto _ : state)
        if (!w.PostOnce()) state.SkipWithError("request failed");
}
BENCHMARK(BM_OpenRequestPost)->Unit(benchmark::kMicrosecond);

void BM_RawCurlPost(benchmark::State& state) {
    auto raw = MakeRaw();
    for (auto _ : state)
        if (!raw->PostOnce()) state.SkipWithError("request failed");
}
BENCHMARK(BM_RawCurlPost)->Unit(benchmark::kMicrosecond);

constexpr int SEQUENTIAL = 1000;
constexpr int IN_FLIGHT = 100;

// Puts every thread of this process (the test server's among them) on the CPUs of `mask`.
bool PinAllThreads(const cpu_set_t& mask) {
    bool all = true;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        pid_t tid = pid_t(std::stol(task.path().filename().string()));
        if (sched_setaffinity(tid, sizeof mask, &mask) != 0) all = false;
    }
    return all && !ec;
}

double Seconds(const std::function<bool()>& once, int times) {
    auto start = Clock::now();
    for (int i = 0; i < times; ++i)
        if (!once()) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    World& w = TheWorld();
    auto& client = engine::net::HttpClient::Shared();

    // Throughput: each round runs both loops over 1,000 sequential POSTs, interleaved in chunks
    // of 50 (which loop goes first alternates) so that a burst of other work on the machine falls
    // on both alike; the figure is the median of the rounds' ratios.
    constexpr int CHUNK = 50, ROUNDS = 15;
    std::uint64_t connections = 0;
    bool failed = false;
    auto medianRatio = [&] {
        std::vector<double> ratios;
        for (int round = 0; round < ROUNDS; ++round) {
            client.CloseIdleConnections();
            auto before = client.ConnectionsOpened();
            auto baseline = MakeRaw();
            double t = 0, r = 0;
            for (int done = 0, turn = 0; done < SEQUENTIAL; done += CHUNK, ++turn) {
                double a = 0, b = 0;
                if (turn % 2) {
                    b = Seconds([&] { return baseline->PostOnce(); }, CHUNK);
                    a = Seconds([&] { return w.PostOnce(); }, CHUNK);
                } else {
                    a = Seconds([&] { return w.PostOnce(); }, CHUNK);
                    b = Seconds([&] { return baseline->PostOnce(); }, CHUNK);
                }
                if (a < 0 || b < 0) failed = true;
                t += a;
                r += b;
            }
            if (round == 0) connections = client.ConnectionsOpened() - before;
            if (baseline->Connects() > 1) failed = true;
            ratios.push_back(r / t);
        }
        std::sort(ratios.begin(), ratios.end());
        return ratios[ratios.size() / 2];
    };
    double ratio = medianRatio();
    std::uint64_t connectionsFree = connections;

    // The same with the client and the server sharing one CPU, as they come to on a busy
    // machine: each request then costs both loops their whole CPU time, so the ratio shows the
    // pipeline's own cost (the frame loop, the routine, the dispatch) whatever the placement.
    double oneCpu = -1;
    cpu_set_t all;
    if (sched_getaffinity(0, sizeof all, &all) == 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        if (PinAllThreads(one)) oneCpu = medianRatio();
        PinAllThreads(all);
    }
    if (oneCpu < 0) {
        std::fprintf(stderr, "pipeline: could not put the threads on one CPU\n");
        return 1;
    }
    if (failed) {
        std::fprintf(stderr, "pipeline: some requests failed\n");
        return 1;
    }

    // 100 requests in flight at once, each counting its own callback.
    int delivered = 0;
    for (int i = 0; i < IN_FLIGHT; ++i) {
        RequestHandler h;
        h.OK = [&delivered](std::int64_t, const std::string&) { ++delivered; };
        w.web->OpenRequest("UpdatePlayer", w.body, h);
    }
    w.RunUntil([&] { return delivered == IN_FLIGHT; }, 60);

    std::printf("pipeline-throughput-ratio: %.3f ratio (target >= 0.9; median of %d rounds)\n",
                ratio, ROUNDS);
    std::printf(
        "pipeline-throughput-ratio-one-cpu: %.3f ratio (target >= 0.9; client and server on one "
        "CPU)\n",
        oneCpu);
    // 1,000 sequential keep-alive requests need one connection; every extra one is a lost reuse
    // (and one more TLS handshake).
    std::printf("pipeline-connections-per-1000-requests: %.0f connections (target == 1)\n",
                double(connectionsFree));
    std::printf("pipeline-in-flight-lost: %d count (target == 0)\n", IN_FLIGHT - delivered);
    g_world.reset();
    return 0;
}
