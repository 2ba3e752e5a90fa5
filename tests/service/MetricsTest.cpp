// GET /metrics on its own loopback listener: Prometheus text that a strict reader (Debian's
// python3-prometheus-client parser) accepts, whose counters move with the requests; and the
// request id every answer carries, found again in the log line of its request.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "ServiceFixture.h"

namespace {

using service_tests::ServiceTest;

class MetricsTest : public ServiceTest {
protected:
    void Configure(service::ServiceConfig& c) override {
        c.MetricsPort = 0;
        c.Http.PerAddressConnections = 2;
    }

    std::string Scrape() {
        httplib::Client c("127.0.0.1", web->MetricsPort());
        auto r = c.Get("/metrics");
        if (!r || r->status != 200) {
            ADD_FAILURE() << "no metrics";
            return {};
        }
        EXPECT_EQ(r->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
        return r->body;
    }

    // Every sample as "name{label="value",...}" -> value, read by the Prometheus client's own
    // parser, which throws on anything outside the format.
    std::map<std::string, double> Parse(const std::string& text) {
        auto file = temp->Path() / "scrape.txt";
        std::ofstream(file, std::ios::binary) << text;
        std::string script =
            "import sys\n"
            "from prometheus_client.parser import text_string_to_metric_families\n"
            "for f in text_string_to_metric_families(open(sys.argv[1]).read()):\n"
            "    for s in f.samples:\n"
            "        labels = ','.join('%s=\"%s\"' % kv for kv in sorted(s.labels.items()))\n"
            "        print('%s{%s} %r' % (s.name, labels, s.value))\n";
        auto py = temp->Path() / "parse.py";
        std::ofstream(py) << script;
        // Debian's own interpreter, which finds Debian's python3-prometheus-client.
        std::string cmd = "/usr/bin/python3 '" + py.string() + "' '" + file.string() + "' 2>&1";
        std::map<std::string, double> out;
        FILE* p = popen(cmd.c_str(), "r");
        std::string all;
        char buf[4096];
        while (p && fgets(buf, sizeof buf, p)) all += buf;
        int status = p ? pclose(p) : -1;
        EXPECT_EQ(status, 0) << "the parser refused the text:\n" << all;
        std::istringstream lines(all);
        std::string line;
        while (std::getline(lines, line)) {
            auto space = line.rfind(' ');
            if (space != std::string::npos && status == 0)
                out[line.substr(0, space)] = std::stod(line.substr(space + 1));
        }
        return out;
    }
};

TEST_F(MetricsTest, AStrictReaderAcceptsTheScrapeAndItsCountersMoveWithRequests) {
    ASSERT_GT(web->MetricsPort(), 0);
    auto before = Parse(Scrape());
    const std::string ok = "vantor_requests_total{function=\"GetHighestScores\",status=\"200\"}";
    const std::string bad = "vantor_requests_total{function=\"ValidatePlayer\",status=\"400\"}";
    const std::string fast = "vantor_request_duration_seconds_count{function=\"GetHighestScores\"}";
    EXPECT_EQ(before.count(ok), 0u);
    EXPECT_EQ(before.at("vantor_password_hash_queue_length{}"), 0);

    client->set_keep_alive(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Post("GetHighestScores", "{\"Statistic\":\"S\"}").status, 200);
    EXPECT_EQ(Post("ValidatePlayer", "not json").status, 400);
    Register("Ann", "pw", "ann@example.org");
    EXPECT_EQ(
        Post("SendMail", R"({"email":"bob@example.org","subject":"Hi","body":"text"})").status,
        200);
    // A third connection from this address is refused at the door. A connection that an answer
    // ended (the registration's, say) lingers a moment on the service's side and would hold the
    // second place, so wait until only the kept one is open.
    for (int i = 0; i < 100 && Parse(Scrape())["vantor_connections_open{}"] != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto second = NewClient(), third = NewClient();
    second->set_keep_alive(true);
    EXPECT_TRUE(second->Get("/health"));
    EXPECT_FALSE(third->Get("/health"));
    auto held = Parse(Scrape());
    EXPECT_EQ(held["vantor_connections_open{}"], 2);
    // Not on the players' port unless asked.
    EXPECT_EQ(client->Get("/metrics")->status, 404);
    // On the kept connection, which the refusal ends: a refused one lingers a moment and would
    // hold the address's second place.
    httplib::Headers huge{{"X-Big", std::string(40000, 'x')}};
    auto tooLarge = client->Get("/health", huge);
    EXPECT_TRUE(tooLarge && tooLarge->status == 431);

    auto after = Parse(Scrape());
    EXPECT_EQ(after[ok], 3);
    EXPECT_EQ(after[bad], 1);
    EXPECT_EQ(after[fast], 3);
    EXPECT_EQ(
        after["vantor_request_duration_seconds_bucket{function=\"GetHighestScores\",le=\"+Inf\"}"],
        3);
    EXPECT_EQ(after["vantor_requests_total{function=\"InsertDidiredi\",status=\"200\"}"], 1);
    EXPECT_GE(after["vantor_connections_refused_total{reason=\"per_address\"}"], 1);
    EXPECT_EQ(after["vantor_limits_hit_total{limit=\"header_bytes\"}"], 1);
    EXPECT_GE(after["vantor_password_hashes_total{}"], 1);
    EXPECT_EQ(after["vantor_mails_queued_total{}"], before["vantor_mails_queued_total{}"] + 1);
    EXPECT_EQ(after["vantor_mails_sent_total{}"], 0);  // no relay set: it stays in the outbox
    EXPECT_EQ(after["vantor_database_errors_total{}"], 0);
}

TEST_F(ServiceTest, EveryAnswerCarriesARequestIdThatItsLogLineNames) {
    std::set<std::string> ids;
    for (const char* function : {"GetHighestScores", "NoSuchFunction"}) {
        auto r = client->Post(Path(function), "{\"Statistic\":\"S\"}", "application/json");
        ASSERT_TRUE(r);
        std::string id = r->get_header_value("X-Request-Id");
        EXPECT_EQ(id.size(), 8 + 1 + 1u) << id;  // this process's prefix, then a count
        ids.insert(id);
        auto lines = LogLines();
        EXPECT_EQ(lines.back().substr(lines.back().size() - id.size() - 4), " id=" + id);
    }
    EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
