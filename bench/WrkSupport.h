#pragma once
// Driving wrk from a benchmark: running it and reading its rate, refusing any run in which an
// answer was no success or a request failed (wrk's rate counts those too).
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace bench_support {

// The command's standard output (its standard error too where the command redirects it).
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// The CPU seconds of this process's children that have ended (wrk runs, once read).
inline double ChildrenCpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The middle of a few rounds' figures.
inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct WrkFigures {
    double rps = 0;
    double p99 = 0;  // ms, when wrk ran with --latency
};

// wrk's figures from its output; none, with the output on stderr under `bench`'s name, when it
// gave none, when an answer was no success or when a request failed.
inline std::optional<WrkFigures> ReadWrk(const std::string& out, const char* bench) {
    std::smatch m;
    static const std::regex RPS(R"(Requests/sec:\s+([0-9.]+))");
    static const std::regex P99(R"(\n\s+99%\s+([0-9.]+)(us|ms|s)\b)");
    static const std::regex ERRORS(R"(Non-2xx or 3xx responses:\s+([0-9]+))");
    static const std::regex SOCKET(
        R"(Socket errors: connect ([0-9]+), read ([0-9]+), write ([0-9]+), timeout ([0-9]+))");
    if (!std::regex_search(out, m, RPS)) {
        std::fprintf(stderr, "%s: wrk gave no figures:\n%s\n", bench, out.c_str());
        return std::nullopt;
    }
    WrkFigures figures;
    figures.rps = std::stod(m[1].str());
    if (std::regex_search(out, m, P99)) {
        // wrk prints latencies as 1.23us, 4.56ms or 1.20s.
        double value = std::stod(m[1].str());
        figures.p99 = m[2] == "us" ? value / 1000.0 : m[2] == "s" ? value * 1000.0 : value;
    }
    if (std::regex_search(out, m, ERRORS)) {
        std::fprintf(stderr, "%s: %s answers were no success:\n%s\n", bench, m[1].str().c_str(),
                     out.c_str());
        return std::nullopt;
    }
    if (std::regex_search(out, m, SOCKET) &&
        (m[1].str() != "0" || m[2].str() != "0" || m[3].str() != "0" || m[4].str() != "0")) {
        std::fprintf(stderr, "%s: requests failed:\n%s\n", bench, out.c_str());
        return std::nullopt;
    }
    return figures;
}

}  // namespace bench_support
