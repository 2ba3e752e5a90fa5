#pragma once
// A PostgreSQL server of the tests' own, in a temporary folder on a Unix socket there: started on
// first use, shared by every test of the program, stopped at its end. Each test gets a database
// of its own. The server refuses to run as root, so under root it runs as "nobody".
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace pg_tests {

class PgServer {
public:
    // The shared server, or nothing (with the reason in `Why()`) when it can't run here.
    static PgServer* Get() {
        static std::mutex m;
        static std::unique_ptr<PgServer> server;
        static bool tried = false;
        std::lock_guard lock(m);
        if (!tried) {
            tried = true;
            auto s = std::unique_ptr<PgServer>(new PgServer());
            if (s->Start())
                server = std::move(s);
            else
                Why() = s->_why;
        }
        return server.get();
    }
    static std::string& Why() {
        static std::string why;
        return why;
    }
    // A server of the caller's own, for a test that stops or kills it; nothing (with the reason
    // in `Why()`) when it can't run here.
    static std::unique_ptr<PgServer> StartOwn() {
        auto s = std::unique_ptr<PgServer>(new PgServer());
        if (s->Start()) return s;
        Why() = s->_why;
        return nullptr;
    }

    // Kills the server as a crash would (kill -9), then waits until the processes it served
    // with are gone too, as a restart needs.
    void Crash() {
        pid_t pid = ServerPid();
        if (pid <= 0) return;
        std::vector<pid_t> children = ChildrenOf(pid);
        ::kill(pid, SIGKILL);
        children.push_back(pid);
        for (int i = 0; i < 1000 && !Gone(children); ++i) ::usleep(10'000);
        // Nobody may reap the killed server here, and a start takes its unreaped process id
        // for a server still running: the lock files go, as after a crash of the machine.
        std::error_code ec;
        std::filesystem::remove(_dir / "data" / "postmaster.pid", ec);
        std::filesystem::remove(_dir / ".s.PGSQL.5432.lock", ec);
    }
    // The server's processes now: the postmaster first, then those it started (a backend it
    // starts later inherits what the postmaster was given, such as its CPUs).
    std::vector<pid_t> Processes() const {
        pid_t pid = ServerPid();
        if (pid <= 0) return {};
        std::vector<pid_t> out = ChildrenOf(pid);
        out.insert(out.begin(), pid);
        return out;
    }
    // Starts the server again on the same folder; false when it did not come up.
    bool Restart() { return Run(); }
    // What setting up and running the server wrote, for a failure's message.
    std::string Logs() const {
        std::ifstream in(_dir / "server.log");
        std::stringstream s;
        s << in.rdbuf();
        return SetupLog() + s.str();
    }

    ~PgServer() {
        if (_started)
            Shell(Bin("pg_ctl") + " -D " + (_dir / "data").string() + " -m immediate -w stop");
        std::error_code ec;
        std::filesystem::remove_all(_dir, ec);
    }

    // A new empty database; returns its connection URL.
    std::string NewDatabase() {
        static std::atomic<int> counter{0};
        std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        PGconn* c = PQconnectdb(Url("postgres").c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("test server: " + msg);
        }
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        std::string msg = PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
        if (!ok) throw std::runtime_error("test server: " + msg);
        return Url(name);
    }

    std::string Url(const std::string& database) const {
        return "postgresql://vantor@/" + database + "?host=" + _dir.string();
    }

private:
    PgServer() = default;

    static std::optional<std::filesystem::path> BinDir() {
        std::optional<std::filesystem::path> best;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            auto bin = e.path() / "bin";
            if (std::filesystem::exists(bin / "initdb") && (!best || bin > *best)) best = bin;
        }
        return best;
    }
    std::string Bin(const char* name) const { return (_bin / name).string(); }

    // Runs a command in the server's folder, as the server's user.
    int Shell(const std::string& command) const {
        std::string line = "cd " + _dir.string() + " && " + _as + command + " >>" +
                           (_dir / "setup.log").string() + " 2>&1";
        return std::system(line.c_str());
    }

    bool Start() {
        auto bin = BinDir();
        if (!bin) {
            _why =
                "no PostgreSQL server here (Debian package postgresql, /usr/lib/postgresql/*/bin)";
            return false;
        }
        _bin = *bin;
        StopLeftovers();
        std::string tmpl = "/tmp/vantor-pg-" + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            _why = "no temporary folder";
            return false;
        }
        _dir = tmpl.c_str();
        if (::geteuid() == 0) {
            passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(_dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                _why = "running as root and can't hand the server's folder to nobody";
                return false;
            }
            _as = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
                  " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
        }
        if (Shell(Bin("initdb") + " -D " + (_dir / "data").string() +
                  " -U vantor -A trust -E UTF8 --locale=C -N") != 0) {
            _why = "initdb failed: " + SetupLog();
            return false;
        }
        if (!Run()) {
            _why = "the server did not start: " + SetupLog();
            return false;
        }
        _started = true;
        return true;
    }

    bool Run() const {
        auto data = (_dir / "data").string();
        // Only the socket in the folder; durability against the server's own crash is not what
        // the tests look at, so it need not wait for the disk.
        std::string options = "-c listen_addresses='' -k " + _dir.string() +
                              " -c fsync=off -c full_page_writes=off -c max_connections=200";
        return Shell(Bin("pg_ctl") + " -D " + data + " -l " + (_dir / "server.log").string() +
                     " -w -t 60 -o \"" + options + "\" start") == 0;
    }

    // The postmaster's process id, from its lock file.
    pid_t ServerPid() const {
        std::ifstream in(_dir / "data" / "postmaster.pid");
        long pid = 0;
        in >> pid;
        return pid_t(pid);
    }
    static std::vector<pid_t> ChildrenOf(pid_t parent) {
        std::vector<pid_t> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
            pid_t pid = std::atoi(e.path().filename().c_str());
            if (pid <= 0) continue;
            std::ifstream stat(e.path() / "stat");
            std::string line;
            std::getline(stat, line);
            // pid (name) state ppid ...: the name may hold spaces, so read after its last ')'.
            auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            long ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent) out.push_back(pid);
        }
        return out;
    }
    // Ended, whether or not anyone has reaped them yet.
    static bool Gone(const std::vector<pid_t>& pids) {
        for (pid_t p : pids) {
            std::ifstream stat("/proc/" + std::to_string(p) + "/stat");
            std::string line;
            if (!std::getline(stat, line)) continue;
            auto close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z')
                return false;
        }
        return true;
    }

    // A test program that was killed leaves its server running: stop those of programs gone.
    void StopLeftovers() const {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
            std::string name = e.path().filename().string();
            if (name.rfind("vantor-pg-", 0) != 0) continue;
            pid_t owner = std::atoi(name.c_str() + 10);
            if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
            auto data = e.path() / "data";
            if (std::filesystem::exists(data / "postmaster.pid", ec)) {
                std::string as;
                struct stat st {};
                if (::geteuid() == 0 && ::stat(data.c_str(), &st) == 0 && st.st_uid != 0)
                    as = "setpriv --reuid=" + std::to_string(st.st_uid) +
                         " --regid=" + std::to_string(st.st_gid) + " --clear-groups ";
                std::string line = "cd " + e.path().string() + " && " + as + Bin("pg_ctl") +
                                   " -D " + data.string() + " -m immediate -w stop >/dev/null 2>&1";
                std::system(line.c_str());
            }
            std::filesystem::remove_all(e.path(), ec);
        }
    }

    std::string SetupLog() const {
        std::ifstream in(_dir / "setup.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path _bin, _dir;
    std::string _as, _why;
    bool _started = false;
};

// The URL of a fresh database, or skips the test saying why there is none.
#define PG_DATABASE_OR_SKIP(url)                                                                  \
    auto* pg_server_ = ::pg_tests::PgServer::Get();                                               \
    if (!pg_server_) GTEST_SKIP() << "PostgreSQL tests skipped: " << ::pg_tests::PgServer::Why(); \
    std::string url = pg_server_->NewDatabase()

}  // namespace pg_tests
