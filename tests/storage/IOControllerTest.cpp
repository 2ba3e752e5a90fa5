// The local player store on real files in the test's temporary data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>

#include "Files.h"
#include "Harness.h"
#include "engine/core/Guid.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Preferences.h"
#include "engine/store/SafeFiles.h"
#include "storage/Hash.h"
#include "storage/IOController.h"
#include "storage/LocalPlayController.h"
#include "webservice/models/Json.h"
#include "world/UtilityMethods.h"

namespace fs = std::filesystem;
using storage::StoreError;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Vantor::LocalPlayController;

namespace {

// Every file below the data folder with its bytes, to show that nothing changed.
std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(engine::DataFolders::DataDir()))
        if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path());
    return files;
}

SpaceObject Object(const std::string& name,
                   Enumerations::SpaceObjectType type = Enumerations::SpaceObjectType::Falcon9) {
    SpaceObject o;
    o.SpaceObjectType = type;
    o.Name = name;
    o.ObjectId = engine::Guid::NewGuid().ToString();
    o.Coordinates = {28.5f, -80.65f, 1.0f};
    o.CenterOfGravity = "Earth";
    return o;
}

class StoreTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::InstallDefaultJsonSettings();
    }
    // A player with a local password, so that the folder is set.
    void SignIn(const std::string& name = "Ann", const std::string& password = "Secret") {
        IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>(name);
        IOController::SetPlayerPasswordLocal(password);
    }
    fs::path File(const std::string& name) const { return IOController::_Path + name; }
};

TEST_F(StoreTest, LocalPasswordWritesTheRecordAndTheDigest) {
    SignIn("Ann", "Secret");
    EXPECT_EQ(IOController::_Path, engine::DataFolders::DataDir().string() + "/Ann/");
    std::string record = ReadBytes(File("Player.dat"));
    EXPECT_EQ(record, Webservice::Models::ToJson(*IOController::PlayerModel) + "\n");
    EXPECT_EQ(record.rfind("{\"$type\":\"Vantor.PlayerModel, ", 0), 0u);
    EXPECT_EQ(ReadBytes(File("pw.dat")),
              storage::EncodeLengthPrefixed(UtilityMethods::GetHash("Secret")));

    EXPECT_TRUE(IOController::LocalPlayerPasswordCorrect("ignored", "Secret"));
    EXPECT_FALSE(IOController::LocalPlayerPasswordCorrect("ignored", "secret"));
    EXPECT_FALSE(IOController::LocalPlayerPasswordCorrect("ignored", ""));
    // The files hold the session token and the digest: the owner's alone.
    EXPECT_EQ(fs::status(File("pw.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A new password replaces the digest.
    IOController::SetPlayerPasswordLocal("Other");
    EXPECT_TRUE(IOController::LocalPlayerPasswordCorrect("", "Other"));
    EXPECT_FALSE(IOController::LocalPlayerPasswordCorrect("", "Secret"));
}

TEST_F(StoreTest, NamesFromOutsideStayOneFolderInTheDataFolder) {
    // The data folder one level down in this test's own folder, so that whatever "../x" could
    // reach is ours to check, not the machine's shared temporary folder.
    engine::DataFolders::SetOverride(DataDir() / "data");
    for (const std::string name : {"../x", "a/b", "con", ".", "..", "Ёлка"}) {
        SignIn(name, "pw");
        fs::path folder = fs::path(IOController::_Path).parent_path();
        EXPECT_EQ(fs::canonical(folder).parent_path(),
                  fs::canonical(engine::DataFolders::DataDir()))
            << name;
        EXPECT_TRUE(fs::exists(File("Player.dat"))) << name;
    }
    EXPECT_EQ(IOController::_Path, engine::DataFolders::DataDir().string() + "/Ёлка/");
    EXPECT_FALSE(fs::exists(engine::DataFolders::DataDir().parent_path() / "x"));
}

TEST_F(StoreTest, WithoutPlayerFolderOrFilesTheCallerGetsAnError) {
    EXPECT_THROW(IOController::SetPlayerPasswordLocal("pw"), StoreError);  // no current player
    IOController::PlayerModel = std::make_shared<Vantor::PlayerModel>("Ann");
    EXPECT_THROW(IOController::SavePlayerLocal(), StoreError);  // no folder yet
    EXPECT_THROW(IOController::LocalPlayerPasswordCorrect("", "pw"), StoreError);
    EXPECT_THROW(IOController::LoadSpaceObjectsLocal(), StoreError);
    EXPECT_THROW(LocalPlayController::AddSaveLocal(Object("A")), StoreError);

    SignIn();
    fs::remove(File("pw.dat"));
    auto before = Snapshot();
    EXPECT_THROW(IOController::LocalPlayerPasswordCorrect("", "Secret"), StoreError);
    EXPECT_THROW(IOController::RemoveContractLocal("c1"), StoreError);
    EXPECT_EQ(Snapshot(), before);
    IOController::PlayerModel.reset();
    EXPECT_THROW(IOController::SavePlayerLocal(), StoreError);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreTest, SavingAndRemovingObjectsKeepsTheIndex) {
    SignIn();
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{});
    EXPECT_EQ(IOController::FinishedLoadingSpaceObjects, 4);
    EXPECT_EQ(IOController::GetLocalSpaceObjectsIndex(), "");

    SpaceObject a = Object("A"), b = Object("B");
    LocalPlayController::AddSaveLocal(a);
    LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + b.ObjectId + ";\n");
    EXPECT_EQ(IOController::GetLocalSpaceObjectsIndex(), a.ObjectId + ";" + b.ObjectId + ";");
    EXPECT_EQ(ReadBytes(File(a.ObjectId)), storage::EncodeLengthPrefixed(ToJson(a)));
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{a, b}));

    LocalPlayController::RemoveLocal(a.ObjectId);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), b.ObjectId + ";\n");
    EXPECT_FALSE(fs::exists(File(a.ObjectId)));
    LocalPlayController::RemoveLocal(a.ObjectId);  // already gone: no error
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{b});
}

TEST_F(StoreTest, SavingAgainReplacesTheWholeObjectFile) {
    SignIn();
    SpaceObject a = Object("A long name that makes the first text longer");
    LocalPlayController::AddSaveLocal(a);
    auto first = fs::status(File(a.ObjectId));
    struct stat before {};
    ::stat(File(a.ObjectId).c_str(), &before);
    a.Name = "A";
    LocalPlayController::AddSaveLocal(a);
    // A new file renamed over the old one, never the old one written over in place: a crash
    // leaves one version or the other.
    struct stat after {};
    ::stat(File(a.ObjectId).c_str(), &after);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(ReadBytes(File(a.ObjectId)), storage::EncodeLengthPrefixed(ToJson(a)));
    EXPECT_EQ(IOController::GetLocalSpaceObjectsIndex(), a.ObjectId + ";");
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{a});
}

TEST_F(StoreTest, AnObjectFileACrashLeftOutOfTheIndexIsListedAgain) {
    SignIn();
    SpaceObject a = Object("A"), b = Object("B"), c = Object("C");
    LocalPlayController::AddSaveLocal(a);
    // The file of b was written, the index not yet, when the game stopped: the next save lists it.
    storage::WriteStringFile(File(b.ObjectId), ToJson(b));
    LocalPlayController::AddSaveLocal(b);
    LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(IOController::GetLocalSpaceObjectsIndex(), a.ObjectId + ";" + b.ObjectId + ";");
    // The same for c, found by the next load; a file moved aside or a temporary is no object.
    storage::WriteStringFile(File(c.ObjectId), ToJson(c));
    storage::WriteStringFile(File(c.ObjectId + ".unreadable-20261224T000000Z"), ToJson(c));
    storage::WriteStringFile(File("." + c.ObjectId + ".a1b2c3"), ToJson(c));
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{a, b, c}));
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")),
              a.ObjectId + ";" + b.ObjectId + ";" + c.ObjectId + ";\n");
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{a, b, c}));
}

// A new object's file and then the folder naming it are synced before its id goes into the
// index, so the index never lists a name a crash could lose; the entry itself needs no sync.
TEST_F(StoreTest, ANewObjectIsSyncedAndNamedBeforeItsIdIsIndexed) {
    SignIn();
    SpaceObject a = Object("A"), b = Object("B");
    fs::create_directory(File("SpaceObjects.dat"));  // an index that can't be written
    auto syncs = engine::files::SyncsDone();
    EXPECT_THROW(LocalPlayController::AddSaveLocal(a), StoreError);
    EXPECT_EQ(engine::files::SyncsDone() - syncs, 2u);
    EXPECT_EQ(ReadBytes(File(a.ObjectId)), storage::EncodeLengthPrefixed(ToJson(a)));
    fs::remove(File("SpaceObjects.dat"));
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{a});

    syncs = engine::files::SyncsDone();
    LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(engine::files::SyncsDone() - syncs, 2u);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + b.ObjectId + ";\n");
}

// What a crash while an id was added can leave at the index's end, and what the next load and
// the next save make of it: the torn entry is cut, no id runs into another.
TEST_F(StoreTest, ATornIndexTailIsCutOnLoadAndBeforeTheNextEntry) {
    struct Case {
        const char* what;
        std::string tail;  // after "<a>;"
    };
    const Case cases[] = {{"half an id", "0f3e9a8b-4c6d"},
                          {"an id without its \";\"", "0f3e9a8b-4c6d-4e5f-8a0b-3c4d5e6f7a8b"},
                          {"zero bytes", std::string(5, '\0')},
                          {"a line break inside an id", "0f3e\n9a8b"}};
    for (const auto& c : cases) {
        for (bool loadFirst : {true, false}) {
            SignIn("Torn" + std::to_string(&c - cases) + (loadFirst ? "L" : "S"));
            SpaceObject a = Object("A"), b = Object("B");
            LocalPlayController::AddSaveLocal(a);
            std::ofstream(File("SpaceObjects.dat"), std::ios::binary | std::ios::trunc)
                << a.ObjectId + ";" + c.tail;
            if (loadFirst) {
                EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{a})
                    << c.what;
                EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";\n") << c.what;
            }
            LocalPlayController::AddSaveLocal(b);
            EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + b.ObjectId + ";\n")
                << c.what;
            EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{a, b}))
                << c.what;
        }
    }
}

// Adding an id writes over the closing line break only, whatever line break the file ends with,
// and never rewrites the rest; removing one rewrites the index whole and keeps every other id.
TEST_F(StoreTest, NewIdsJoinTheIndexInPlaceAndRemovalKeepsEveryOtherId) {
    SignIn();
    std::vector<SpaceObject> saved;
    for (int i = 0; i < 5; ++i) saved.push_back(Object("O" + std::to_string(i)));
    LocalPlayController::AddSaveLocal(saved[0]);
    // A peer's index ending in "\r\n".
    std::ofstream(File("SpaceObjects.dat"), std::ios::binary | std::ios::trunc)
        << saved[0].ObjectId + ";\r\n";

    for (int i = 1; i < 5; ++i) LocalPlayController::AddSaveLocal(saved[i]);
    std::string all;
    for (auto& o : saved) all += o.ObjectId + ";";
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), all + "\n");
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), saved);
    LocalPlayController::RemoveLocal(saved[2].ObjectId);
    saved.erase(saved.begin() + 2);
    all.clear();
    for (auto& o : saved) all += o.ObjectId + ";";
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), all + "\n");
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), saved);
}

// Saving a saved object again checks that it is listed without rereading the index while the
// index is as this run last saw it; a change by anyone else is read afresh, and no id is listed
// twice.
TEST_F(StoreTest, SavingAgainListsTheObjectOnceWhateverChangedTheIndex) {
    SignIn();
    SpaceObject a = Object("A"), b = Object("B");
    LocalPlayController::AddSaveLocal(a);
    LocalPlayController::AddSaveLocal(b);
    for (int i = 0; i < 3; ++i) LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + b.ObjectId + ";\n");

    // Another writer drops b's entry in place: the next save of b lists it again.
    WriteBytes(File("SpaceObjects.dat"), a.ObjectId + ";\n");
    LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + b.ObjectId + ";\n");

    // A peer replaces the index whole with one of the same length that lists c in place of b.
    std::string c = engine::Guid::NewGuid().ToString();
    WriteBytes(File("peer-index"), a.ObjectId + ";" + c + ";\n");
    fs::rename(File("peer-index"), File("SpaceObjects.dat"));
    LocalPlayController::AddSaveLocal(b);
    LocalPlayController::AddSaveLocal(a);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), a.ObjectId + ";" + c + ";" + b.ObjectId + ";\n");

    // Removed and saved anew, then saved again: listed once, at the end.
    LocalPlayController::RemoveLocal(a.ObjectId);
    LocalPlayController::AddSaveLocal(a);
    LocalPlayController::AddSaveLocal(a);
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{b, a}));
    LocalPlayController::AddSaveLocal(b);
    EXPECT_EQ(ReadBytes(File("SpaceObjects.dat")), c + ";" + b.ObjectId + ";" + a.ObjectId + ";\n");
}

TEST_F(StoreTest, LoaderSkipsMissingFilesAndIdsThatAreNoPlainFileName) {
    SignIn();
    SpaceObject a = Object("A");
    LocalPlayController::AddSaveLocal(a);
    // Entries an edited or damaged index could hold: none of them may be read as an object.
    fs::create_directory(File("folder"));
    LocalPlayController::WriteLocalSpaceObjectsIndex(
        "missing;../Ann/" + a.ObjectId + ";pw.dat;Player.dat;folder;;" + a.ObjectId + ";");
    EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), std::vector<SpaceObject>{a});
}

TEST_F(StoreTest, UnsafeIdsAreRefusedAndNothingChanges) {
    SignIn();
    LocalPlayController::AddSaveLocal(Object("A"));
    auto before = Snapshot();
    for (const std::string id :
         {"../Ann/pw.dat", "pw.dat", "Player.dat", "SpaceObjects.dat", "", ".", "a/b"}) {
        SpaceObject o = Object("X");
        o.ObjectId = id;
        EXPECT_THROW(LocalPlayController::AddSaveLocal(o), StoreError) << id;
        EXPECT_THROW(LocalPlayController::RemoveLocal(id), StoreError) << id;
    }
    EXPECT_THROW(IOController::RemoveContractLocal(""), StoreError);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(StoreTest, ABadObjectFileCostsOnlyThatObjectAndIsKeptAside) {
    SignIn();
    SpaceObject a = Object("A"), b = Object("B"), c = Object("C");
    for (const auto& o : {a, b, c}) LocalPlayController::AddSaveLocal(o);
    std::string whole = storage::EncodeLengthPrefixed(ToJson(b));
    const std::string bad[] = {
        whole.substr(0, whole.size() / 2),  // torn: the write stopped halfway
        "\x80\x80\x80\x80\x80\x01{}",       // prefix of six bytes
        storage::EncodeLengthPrefixed("not json at all"),
        storage::EncodeLengthPrefixed("[1,2,3]"),  // JSON, but no space object
    };
    for (const auto& bytes : bad) {
        WriteBytes(File(b.ObjectId), bytes);
        IOController::FinishedLoadingSpaceObjects = 0;
        logs.Clear();
        EXPECT_EQ(IOController::LoadSpaceObjectsLocal(), (std::vector<SpaceObject>{a, c}));
        EXPECT_EQ(IOController::FinishedLoadingSpaceObjects, 4);
        EXPECT_FALSE(fs::exists(File(b.ObjectId)));
        int kept = 0;
        for (auto& e : fs::directory_iterator(IOController::_Path)) {
            if (e.path().filename().string().rfind(b.ObjectId + ".unreadable-", 0) != 0) continue;
            ++kept;
            EXPECT_EQ(ReadBytes(e.path()), bytes);
            fs::remove(e.path());
        }
        EXPECT_EQ(kept, 1);
        ASSERT_EQ(logs.Entries().size(), 1u) << logs.Dump();
        EXPECT_NE(logs.Entries()[0].text.find(b.ObjectId), std::string::npos);
        LocalPlayController::AddSaveLocal(b);
    }
}

TEST_F(StoreTest, StaleTemporariesAreRemovedWhenTheFolderIsOpened) {
    fs::path folder = IOController::PlayerFolder("Ann");
    fs::create_directories(folder);
    auto plant = [&](const std::string& name, bool old) {
        WriteBytes(folder / name, "left over");
        if (old)
            fs::last_write_time(folder / name,
                                fs::file_time_type::clock::now() - std::chrono::minutes(5));
    };
    const std::string ours[] = {".Player.dat.a1B2c3", ".pw.dat.ZZZZZZ", ".SpaceObjects.dat.000000",
                                "." + engine::Guid::NewGuid().ToString() + ".q9W8e7"};
    for (const auto& n : ours) plant(n, true);
    // A writer at work now, and files that are not ours.
    const std::string kept[] = {".Player.dat.Fresh1", "notes.txt", ".Player.dat.toolong7",
                                ".Player.dat.ab-cd!", ".other:file.abcdef"};
    plant(kept[0], false);
    for (std::size_t i = 1; i < std::size(kept); ++i) plant(kept[i], true);
    SignIn("Ann");
    for (const auto& n : ours) EXPECT_FALSE(fs::exists(folder / n)) << n;
    for (const auto& n : kept) EXPECT_TRUE(fs::exists(folder / n)) << n;

    // The preferences' folder too, on its first write.
    auto prefs = engine::Preferences::File();
    fs::create_directories(prefs.parent_path());
    WriteBytes(prefs.parent_path() / ".preferences.toml.Ab12Cd", "left over");
    fs::last_write_time(prefs.parent_path() / ".preferences.toml.Ab12Cd",
                        fs::file_time_type::clock::now() - std::chrono::minutes(5));
    EXPECT_TRUE(engine::Preferences::SetString("Sound", "on"));
    EXPECT_FALSE(fs::exists(prefs.parent_path() / ".preferences.toml.Ab12Cd"));
}

TEST_F(StoreTest, ContractsAreRemovedByTheirTextAndTheFileKeepsOneLineBreak) {
    SignIn();
    WriteBytes(File("Contracts.dat"), "c1;c2;c1;c3;\n");
    IOController::RemoveContractLocal("c1");
    EXPECT_EQ(ReadBytes(File("Contracts.dat")), "c2;c3;\n");
    IOController::RemoveContractLocal("c9");
    EXPECT_EQ(ReadBytes(File("Contracts.dat")), "c2;c3;\n");
    IOController::RemoveContractLocal("c3");
    EXPECT_EQ(ReadBytes(File("Contracts.dat")), "c2;\n");
}

TEST_F(StoreTest, LookUpsInTheSceneList) {
    EXPECT_EQ(IOController::GetSpaceObject("x"), nullptr);
    EXPECT_EQ(IOController::SpaceObjectCount("Falcon9"), 0);
    SpaceObject a = Object("A"), b = Object("B"),
                c = Object("C", Enumerations::SpaceObjectType::Astronaut);
    IOController::SpaceObjectList = std::vector<SpaceObject>{a, b, c};
    ASSERT_NE(IOController::GetSpaceObject(b.ObjectId), nullptr);
    EXPECT_EQ(IOController::GetSpaceObject(b.ObjectId)->Name, "B");
    EXPECT_EQ(IOController::GetSpaceObject("nope"), nullptr);
    EXPECT_EQ(IOController::SpaceObjectCount("Falcon9"), 2);
    EXPECT_EQ(IOController::SpaceObjectCount("falcon9"), 0);
    EXPECT_EQ(IOController::SpaceObjectCount("Astronaut"), 1);
}

TEST_F(StoreTest, ImageWithoutPlayerOrServiceIsLoggedNotThrown) {
    IOController::AddImage("\x89PNG", "shot.png");
    EXPECT_TRUE(logs.HasSubstring("Unable to add image: "));
    // Offline, a high score goes nowhere and fails nothing.
    IOController::AddHighScore("Asteroids", "10");
}

}  // namespace

TEST_F(StoreTest, RefusedIdsAndMembersAreQuotedWithTheirControlCharactersEscaped) {
    SignIn();
    SpaceObject o = Object("X");
    static const char ID[] = "a/b\n[error] forged line\0tail";
    o.ObjectId = std::string(ID, sizeof ID - 1);
    try {
        LocalPlayController::AddSaveLocal(o);
        ADD_FAILURE() << "no error";
    } catch (const StoreError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("a/b\\n[error] forged line\\x00tail"), std::string::npos) << m;
        EXPECT_EQ(m.find('\n'), std::string::npos);
        EXPECT_EQ(m.size(), std::strlen(e.what()));
    }
    // A member name from a file, quoted by the JSON reader.
    try {
        UtilityMethods::ReadFromJSON<SpaceObject>("{\"Actions\":{\"x\\nforged\":1}}");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        std::string m = e.what();
        EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        EXPECT_NE(m.find("x\\nforged"), std::string::npos) << m;
    }
}
