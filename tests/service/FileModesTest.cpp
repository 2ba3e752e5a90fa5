// The service's folder, database and uploads belong to its owner alone, whatever the umask the
// service was started with.
#include <sys/stat.h>

#include "Files.h"
#include "ServiceFixture.h"
#include "engine/crypto/Crypto.h"
#include "service/SqliteStorage.h"

namespace {

using service_tests::Q;
using service_tests::Reply;

unsigned Mode(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

class PermissiveUmask : public service_tests::ServiceTest {
protected:
    void SetUp() override {
        _saved = ::umask(0);
        ServiceTest::SetUp();
    }
    void TearDown() override {
        ServiceTest::TearDown();
        ::umask(_saved);
    }
    // Folders that do not exist yet, more than one level deep.
    void Configure(service::ServiceConfig& c) override {
        c.DataDir = temp->Path() / "new" / "service";
    }

private:
    mode_t _saved = 0;
};

TEST_F(PermissiveUmask, FoldersAre0700AndTheDatabaseAndUploads0600) {
    std::string token = Register("Ann", "pw", "ann@example.org");
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x01');
    Reply r = Post("UploadFile", "{\"PlayerId\":\"Ann\",\"SessionToken\":" + Q(token) +
                                     ",\"File\":" + Q(engine::crypto::Base64Encode(png)) +
                                     ",\"Filename\":\"a.png\"}");
    ASSERT_EQ(r.status, 200);
    auto dir = config.DataDir;
    auto stored = dir / "uploads" / service_tests::Unquote(r.body);

    struct Case {
        std::filesystem::path path;
        unsigned mode;
    };
    for (const Case& c : {Case{temp->Path() / "new", 0700}, Case{dir, 0700},
                          Case{dir / "uploads", 0700}, Case{dir / "vantor.db", 0600},
                          Case{dir / "vantor.db-wal", 0600}, Case{dir / "vantor.db-shm", 0600},
                          Case{stored, 0600}, Case{dir / "server-key.pem", 0600}})
        EXPECT_EQ(Mode(c.path), c.mode) << c.path;
}

// A database left readable by others (made before its mode was set) is its owner's again once
// opened, and so are the files SQLite keeps beside it.
TEST(DatabaseFile, ALooserModeIsTightenedWhenOpened) {
    testing_support::TempDir temp;
    auto file = temp.Path() / "vantor.db";
    { service::SqliteStorage first(file); }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        auto p = file.string() + suffix;
        if (!std::filesystem::exists(p)) testing_support::WriteBytes(p, "");
        ::chmod(p.c_str(), 0644);
    }
    service::SqliteStorage again(file);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(Mode(file.string() + suffix), 0600u) << suffix;
}

}  // namespace
