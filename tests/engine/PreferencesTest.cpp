/*
 * Exercises the player's settings file: values are written to a TOML file in the test's own data
 * folder, read back through the API, and compared with the raw bytes on disk. Further tests spoil
 * the file, write to it from two processes at once, and store sealed values that depend on a
 * secret file beside it. The last one changes environment variables and the folder override to see
 * where both files end up. Many tests also count log lines, so a stray warning or error fails
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"
#include "Harness.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Preferences.h"
#include "engine/store/ProtectedValues.h"

using namespace engine;
using testing_support::EngineTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

namespace {

// Files beside preferences.toml whose name starts with `prefix`.
std::vector<std::filesystem::path> Beside(const std::filesystem::path& file,
                                          const std::string& prefix) {
    // Matches at position 0 only, so a prefix in the middle of a name does not count. Folders are
    // returned as well as files, and the file itself is included when its own name starts with the
    // prefix.
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(file.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    return out;
}

using PreferencesTest = EngineTest;

TEST_F(PreferencesTest, ValuesSurviveInAReadableFileUnderAnyKey) {
    EXPECT_FALSE(Preferences::HasKey("SaveLogin"));
    // The second argument is returned when the key is missing; without one the getter gives
    // nullopt.
    EXPECT_EQ(Preferences::GetString("SaveLogin", "none"), "none");
    EXPECT_EQ(Preferences::GetFloat("MusicVol", 0.25f), 0.25f);

    // Keys are text of any shape: dots, quotes, spaces, line breaks, non-ASCII, even empty.
    const std::vector<std::string> keys = {"SaveLogin",   "a.b",         "with \"quotes\" and \\",
                                           "line\nbreak", "Åsa's key",   "",
                                           "[table]",     "tab\tand\x7f"};
    // The value repeats its key, so two keys that were mixed up or escaped to the same text would
    // show as a wrong value.
    for (auto& k : keys) ASSERT_TRUE(Preferences::SetString(k, "v:" + k)) << k;
    ASSERT_TRUE(Preferences::SetFloat("MusicVol", 0.7f));
    ASSERT_TRUE(Preferences::SetFloat("SoundEffectsVol", 1.0f));

    for (auto& k : keys) {
        EXPECT_TRUE(Preferences::HasKey(k)) << k;
        EXPECT_EQ(Preferences::GetString(k), "v:" + k) << k;
    }
    EXPECT_EQ(Preferences::GetFloat("MusicVol"), 0.7f);
    EXPECT_EQ(Preferences::GetFloat("SoundEffectsVol"), 1.0f);
    // A value of another kind reads as none.
    EXPECT_EQ(Preferences::GetFloat("SaveLogin"), std::nullopt);
    // Neither getter converts: text is not parsed as a number, and a number is not turned into
    // text.
    EXPECT_EQ(Preferences::GetString("MusicVol"), std::nullopt);

    auto text = ReadBytes(Preferences::File());
    // The key is written in quotes. Bare a.b would mean key b inside table a in TOML.
    EXPECT_NE(text.find("\"a.b\" = \"v:a.b\"\n"), std::string::npos) << text;
    // The shortest text that gives the float back, not the digits of 0.7f widened to a double
    // (0.699999988...).
    EXPECT_NE(text.find("\"MusicVol\" = 0.7\n"), std::string::npos) << text;
    // The ".0" keeps the value a TOML float; a bare 1 would be an integer.
    EXPECT_NE(text.find("\"SoundEffectsVol\" = 1.0\n"), std::string::npos) << text;
    EXPECT_EQ(Preferences::File(), DataDir() / "preferences.toml");
    // Temporary files start with a dot, so this prefix does not match the finished file.
    EXPECT_TRUE(Beside(Preferences::File(), ".preferences.toml.").empty())
        << "temporary file left behind";

    // Overwrite, delete, and a hand-written integer reads as a float.
    ASSERT_TRUE(Preferences::SetString("SaveLogin", "false"));
    EXPECT_EQ(Preferences::GetString("SaveLogin"), "false");
    ASSERT_TRUE(Preferences::DeleteKey("a.b"));
    EXPECT_FALSE(Preferences::HasKey("a.b"));
    // Deleting a key that does not exist counts as success, so callers need not check first.
    EXPECT_TRUE(Preferences::DeleteKey("never there"));
    // The line is added behind the API's back, so the next read has to notice that the file on
    // disk has changed.
    WriteBytes(Preferences::File(), ReadBytes(Preferences::File()) + "\"Hand\" = 3\n");
    EXPECT_EQ(Preferences::GetFloat("Hand"), 3.0f);
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

TEST_F(PreferencesTest, EntriesWrittenByHandOfOtherKindsAreKeptOnRewrite) {
    WriteBytes(
        Preferences::File(),
        "Flag = true\nList = [1, \"two\", 3.5]\nWhen = 2024-05-01T10:20:30Z\n[Nested]\ninner "
        "= \"x\"\n");
    // Setting one key rewrites the whole file, so entries of kinds the API has no getter for must
    // be carried through.
    ASSERT_TRUE(Preferences::SetString("Language", "English"));
    auto text = ReadBytes(Preferences::File());
    // The text changes shape but not meaning: bare keys gain quotes, and the [Nested] section
    // becomes an inline table on one line.
    EXPECT_NE(text.find("\"Flag\" = true"), std::string::npos) << text;
    EXPECT_NE(text.find("\"List\" = [1, \"two\", 3.5]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"When\" = 2024-05-01T10:20:30Z"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Nested\" = { \"inner\" = \"x\" }"), std::string::npos) << text;
    EXPECT_EQ(Preferences::GetString("Language"), "English");
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

TEST_F(PreferencesTest, TextThatIsNotUtf8IsRefusedAndNothingIsLost) {
    ASSERT_TRUE(Preferences::SetString("PlayerName", "Ada"));
    // The first call has bad bytes in the value, the next one in the key; both must be refused.
    // The length is given explicitly so the string holds exactly these five bytes.
    EXPECT_FALSE(Preferences::SetString("PlayerName", std::string("bad\xff\xfe", 5)));
    EXPECT_FALSE(Preferences::SetString(std::string("k\xc0\x80", 3), "v"));  // overlong form
    EXPECT_EQ(Preferences::GetString("PlayerName"), "Ada");
    // One error for each refused call, and none for the good ones.
    EXPECT_EQ(logs.Lines(LogLevel::Error).size(), 2u) << logs.Dump();
    // The refusal comes before the file is touched. Had the bad bytes been written, the next read
    // would have found an unreadable file and moved it aside.
    EXPECT_TRUE(Beside(Preferences::File(), "preferences.toml.unreadable").empty());
}

TEST_F(PreferencesTest, TwoProcessesWritingAtOnceKeepEachOthersKeys) {
    constexpr int WRITES = 30;
    ASSERT_TRUE(Preferences::SetString("Before", "kept"));
    std::vector<pid_t> children;
    // Both children start from the same file and write without waiting for each other, so each
    // must pick up the other's keys before it replaces the file.
    for (int p = 0; p < 2; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child gathers its result in a flag and reports it through the exit status, since
            // a failed check in its copy of the test framework would not reach the parent. It
            // leaves with _exit so that it does not run the parent's remaining tests or its
            // clean-up at exit.
            bool ok = true;
            for (int i = 0; i < WRITES; ++i) {
                // These keys differ between the processes, 30 for each, while shared0 to shared2
                // are written by both in turn.
                ok = ok && Preferences::SetString(fmt::format("p{}-k{}", p, i), std::to_string(i));
                ok = ok && Preferences::SetFloat(fmt::format("shared{}", i % 3), float(p));
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // WIFEXITED comes first because the exit status has a meaning only if the child was not
        // killed by a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(Preferences::GetString("Before"), "kept");
    // All 60 separate keys must be there. If one process wrote back a copy it had read before the
    // other's write, some of them would be gone.
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < WRITES; ++i)
            EXPECT_EQ(Preferences::GetString(fmt::format("p{}-k{}", p, i)), std::to_string(i))
                << p << " " << i;
    // Only presence is checked, as either process may have written last.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Preferences::HasKey(fmt::format("shared{}", i)));
    EXPECT_TRUE(Beside(Preferences::File(), "preferences.toml.unreadable").empty());
}

// A bad file found by a read or by a write: kept aside under a new name, a fresh one in its place.
TEST_F(PreferencesTest, AnUnreadableFileIsKeptAsideAndAFreshOneMade) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> spoil;
        // Tells whether the first access to the spoiled file is a write or a read; both have to
        // discover the damage.
        bool byWrite;
    };
    const std::vector<Case> cases = {
        {"syntax error, found by a read",
         [](auto& f) { WriteBytes(f, "SaveLogin = = \"true\"\n"); }, false},
        {"syntax error, found by a write",
         [](auto& f) { WriteBytes(f, "\"PlayerName\" = \"unterminated\n"); }, true},
        {"not UTF-8", [](auto& f) { WriteBytes(f, "\"PlayerName\" = \"\xff\xfe\"\n"); }, false},
        {"a folder in its place", [](auto& f) { std::filesystem::create_directory(f); }, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = Preferences::File();
        // Clears what the case before left, including the copy it set aside, so that exactly one
        // such copy can be expected below. remove_all also copes with a folder.
        for (auto& p : Beside(file, "preferences.toml")) std::filesystem::remove_all(p);
        c.spoil(file);
        // Cleared after spoiling, so the errors counted below come from this case's own accesses.
        logs.Clear();

        if (c.byWrite) {
            ASSERT_TRUE(Preferences::SetString("Language", "German"));
        } else {
            // This read already moves the bad file away, so the write after it finds no damage and
            // must add no second error or copy.
            EXPECT_EQ(Preferences::GetString("SaveLogin"), std::nullopt);
            ASSERT_TRUE(Preferences::SetString("Language", "German"));
        }
        EXPECT_EQ(Preferences::GetString("Language"), "German");

        auto kept = Beside(file, "preferences.toml.unreadable-");
        ASSERT_EQ(kept.size(), 1u);
        auto errors = logs.Lines(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << logs.Dump();
        // The error must name both the original file and the copy that was kept, so the player can
        // find the old contents.
        EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(kept[0].filename().string()), std::string::npos) << errors[0];
        // Matters most for the case where a folder stood in the file's place: it has to be
        // replaced by a real file.
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
}

TEST_F(PreferencesTest, ProtectedValuesRoundTripAndStayOffThePage) {
    const std::string secret = "correct horse battery staple";
    ASSERT_TRUE(Preferences::SetProtectedString("Password", secret));
    EXPECT_EQ(Preferences::GetProtectedString("Password"), secret);

    // The plain getter shows the sealed text as stored, which is how the test sees what reached
    // the file.
    auto stored = Preferences::GetString("Password");
    ASSERT_TRUE(stored);
    // The prefix marks a value as sealed; values without it are read as plain text.
    EXPECT_EQ(stored->rfind("enc1:", 0), 0u);
    EXPECT_EQ(ReadBytes(Preferences::File()).find(secret), std::string::npos);
    // Two seals of the same value differ (fresh nonce each time).
    ASSERT_TRUE(Preferences::SetProtectedString("Password", secret));
    EXPECT_NE(Preferences::GetString("Password"), stored);
    EXPECT_EQ(Preferences::GetProtectedString("Password"), secret);

    // The installation secret: in the data folder, owner-only, made once.
    auto file = protect::SecretFile();
    EXPECT_EQ(file.parent_path(), DataFolders::DataDir());
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type, leaving read and write for the
    // owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);

    // An empty value and a value saved before protection was used.
    ASSERT_TRUE(Preferences::SetProtectedString("Empty", ""));
    // An empty value is present but empty, unlike a missing key, which gives nullopt.
    EXPECT_EQ(Preferences::GetProtectedString("Empty"), "");
    // Written without sealing, so it has no prefix and comes back as it is, without a warning.
    ASSERT_TRUE(Preferences::SetString("Password", "plain old"));
    EXPECT_EQ(Preferences::GetProtectedString("Password"), "plain old");
    EXPECT_EQ(Preferences::GetProtectedString("Missing"), std::nullopt);
    EXPECT_TRUE(logs.Lines(LogLevel::Warning).empty()) << logs.Dump();
    EXPECT_TRUE(logs.Lines(LogLevel::Error).empty()) << logs.Dump();
}

TEST_F(PreferencesTest, AProtectedValueThatDoesNotOpenHereReadsAsAbsent) {
    const std::string secret = "hunter2-is-my-password";
    // Stores the secret and returns its sealed text. The optional is dereferenced unchecked, which
    // relies on the write having succeeded.
    auto seal = [&] {
        EXPECT_TRUE(Preferences::SetProtectedString("Password", secret));
        return *Preferences::GetString("Password");
    };
    struct Case {
        const char* name;
        std::function<void()> spoil;
    };
    // Each case leaves behind a stored text that cannot be opened, for a different reason. Cutting
    // to 20 characters leaves the 5 of the prefix and 15 of the body, so the value still looks
    // sealed but is incomplete.
    const std::vector<Case> cases = {
        {"one character altered",
         [&] {
             auto v = seal();
             // Index 10 lies past the five characters of "enc1:", so the prefix survives. The new
             // letter is always a different one and still valid Base64, so the value decodes but
             // no longer opens.
             v[10] = v[10] == 'A' ? 'B' : 'A';
             Preferences::SetString("Password", v);
         }},
        {"cut short", [&] { Preferences::SetString("Password", seal().substr(0, 20)); }},
        {"not Base64", [&] { Preferences::SetString("Password", "enc1:***"); }},
        {"copied under another key",
         [&] {
             // The sealed text is intact but tied to the key it was made for, so it must not open
             // as PlayerName.
             auto v = seal();
             Preferences::SetString("Password", "x");
             Preferences::SetString("PlayerName", v);
         }},
        {"another installation",
         [&] {
             // With the secret file gone, sealing another value makes a new secret, and the
             // password sealed under the old one no longer opens.
             seal();
             std::filesystem::remove(protect::SecretFile());
             Preferences::SetProtectedString("Other", "makes a new secret");
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        // Spoiling writes preferences too, so the log is cleared to count only what the read below
        // reports.
        logs.Clear();
        std::string key =
            std::string(c.name) == "copied under another key" ? "PlayerName" : "Password";
        EXPECT_EQ(Preferences::GetProtectedString(key), std::nullopt);
        auto warnings = logs.Lines(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u) << logs.Dump();
        EXPECT_NE(warnings[0].find(key), std::string::npos);
        // The warning may name the key but must not contain the value.
        EXPECT_FALSE(logs.HasSubstring(secret));
        EXPECT_TRUE(Preferences::HasKey(key))
            << "the stored text is left for the player to replace";
        // Removes the copied entry so it is not carried into the next case. For the other cases
        // the key does not exist, and deleting it does no harm.
        Preferences::DeleteKey("PlayerName");
    }
}

TEST_F(PreferencesTest, AnInstallationSecretOpenToOthersIsMadeOwnerOnly) {
    ASSERT_TRUE(Preferences::SetProtectedString("Password", "pw"));
    // Opens the file to group and others. The next read must still succeed, tighten the mode again
    // and log one warning.
    ASSERT_EQ(::chmod(protect::SecretFile().c_str(), 0644), 0);
    EXPECT_EQ(Preferences::GetProtectedString("Password"), "pw");
    struct stat st {};
    ASSERT_EQ(::stat(protect::SecretFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(logs.Lines(LogLevel::Warning).size(), 1u) << logs.Dump();
}

// --data-dir and VANTOR_DATA_DIR move data and preferences together; otherwise the XDG folders.
TEST_F(PreferencesTest, DataAndPreferencesMoveTogether) {
    // Remembers a variable on construction and restores it on destruction, also when a failed
    // ASSERT leaves the test early. The old value is copied into a string because the pointer from
    // getenv may no longer be valid after a later setenv. An unset variable is kept apart from an
    // empty one, so it is unset again and not set to "".
    struct EnvGuard {
        std::string name;
        std::optional<std::string> old;
        explicit EnvGuard(std::string n) : name(std::move(n)) {
            if (const char* v = std::getenv(name.c_str())) old = v;
        }
        ~EnvGuard() {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    };
    // These must exist before the first change below, since they save what is set at this moment.
    EnvGuard a("VANTOR_DATA_DIR"), b("XDG_CONFIG_HOME"), c("XDG_DATA_HOME"), d("HOME");

    // The fixture's override is still in force here, so both folders are the test's own.
    EXPECT_EQ(DataFolders::ConfigDir(), DataDir());
    EXPECT_EQ(DataFolders::DataDir(), DataDir());
    EXPECT_EQ(Preferences::File().parent_path(), protect::SecretFile().parent_path());

    // The override outranks the environment, so it has to go before the variables can have an
    // effect. With VANTOR_DATA_DIR unset as well, the XDG folders decide.
    DataFolders::SetOverride(std::nullopt);
    ::unsetenv("VANTOR_DATA_DIR");
    ::setenv("XDG_CONFIG_HOME", (DataDir() / "cfg").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (DataDir() / "data").c_str(), 1);
    // A "vantor" subfolder is added below the XDG folders, which applications share. The override
    // and VANTOR_DATA_DIR are used as they are.
    EXPECT_EQ(DataFolders::ConfigDir(), DataDir() / "cfg" / "vantor");
    EXPECT_EQ(DataFolders::DataDir(), DataDir() / "data" / "vantor");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", DataDir().c_str(), 1);
    // Without the XDG variables the paths fall back to .config and .local/share under HOME, so
    // preferences and secret again lie in different folders.
    EXPECT_EQ(Preferences::File(), DataDir() / ".config" / "vantor" / "preferences.toml");
    EXPECT_EQ(protect::SecretFile(),
              DataDir() / ".local" / "share" / "vantor" / "installation.secret");

    ::setenv("VANTOR_DATA_DIR", (DataDir() / "portable").c_str(), 1);
    // One variable now brings both files back into the same folder. The paths are worked out anew
    // on each call, so no restart is needed after a change.
    EXPECT_EQ(Preferences::File(), DataDir() / "portable" / "preferences.toml");
    EXPECT_EQ(protect::SecretFile(), DataDir() / "portable" / "installation.secret");
    ASSERT_TRUE(Preferences::SetString("Language", "French"));
    // The "portable" folder was not created by the test, so the write has to make it.
    EXPECT_TRUE(std::filesystem::exists(DataDir() / "portable" / "preferences.toml"));

    ::setenv("VANTOR_DATA_DIR", "relative/folder", 1);
    // A relative folder is resolved against the current directory.
    EXPECT_EQ(DataFolders::ConfigDir(), std::filesystem::current_path() / "relative/folder");

    // The flag wins over the variable.
    DataFolders::SetOverride(DataDir() / "flag");
    EXPECT_EQ(DataFolders::ConfigDir(), DataDir() / "flag");
    EXPECT_EQ(DataFolders::DataDir(), DataDir() / "flag");
    // "Language" was saved in the portable folder, so it must not be visible once the folder has
    // changed.
    EXPECT_FALSE(Preferences::HasKey("Language"));
}

}  // namespace
