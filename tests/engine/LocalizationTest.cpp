/*
 * Checks the text tables behind the widgets: CSV text is parsed into rows, the files of a folder
 * are merged into one table per language, and a lookup gives the text in the current language or
 * else the key itself. Labels hold a key and are refreshed when the language changes. The tables
 * are static and outlive a single test, so the fixture clears them before and after each one.
 */
#include <fstream>

#include "Harness.h"
#include "engine/widgets/Label.h"
#include "engine/widgets/Localization.h"

using namespace engine;

namespace {

class LocalizationTest : public testing_support::EngineTest {
protected:
    // The tables are cleared after the engine is up, and in TearDown before it goes down, so no
    // text or language leaks from one test into the next.
    void SetUp() override {
        EngineTest::SetUp();
        Localization::Reset();
    }
    void TearDown() override {
        Localization::Reset();
        EngineTest::TearDown();
    }
    // Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before LoadFolder reads it.
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(DataDir() / "loc");
        std::ofstream(DataDir() / "loc" / name, std::ios::binary) << text;
    }
};

TEST_F(LocalizationTest, CsvFieldsFollowTheQuotingRules) {
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"key,English\r\nA,plain\r\n", {{"key", "English"}, {"A", "plain"}}},
        {"a,\"with, comma\"\n", {{"a", "with, comma"}}},
        {"a,\"say \"\"hi\"\"\"\n", {{"a", "say \"hi\""}}},
        {"a,\"two\nlines\"\nb,c", {{"a", "two\nlines"}, {"b", "c"}}},
        {"a,,\n\n\nb", {{"a", "", ""}, {"b"}}},
        {"\xEF\xBB\xBFkey,German\n", {{"key", "German"}}},
        {"a,\"\"\n", {{"a", ""}}},
    };
    // The cases cover CRLF line ends, commas, doubled quotes and line breaks inside quotes, a last
    // line without a line end, skipped blank lines, a dropped byte order mark, and a quoted empty
    // field that still counts as a field.
    for (auto& c : cases) {
        auto rows = Localization::ParseCsv(c.text);
        ASSERT_TRUE(rows) << c.text;
        EXPECT_EQ(*rows, c.rows) << c.text;
    }
    std::string error;
    EXPECT_FALSE(Localization::ParseCsv("key,English\nA,\"open\n", &error));
    EXPECT_EQ(error, "line 2: a quoted field is never closed");
    // Text directly after a closing quote is an error and is not joined to the field.
    EXPECT_FALSE(Localization::ParseCsv("a,\"x\"y\n", &error));
}

TEST_F(LocalizationTest, FilesMergeAndMissingTextsReadAsTheKey) {
    Write("a.csv",
          "key,English,German\nLoginMenu/Version,Version,\"Version, de\"\nOnly/English,Hello,\n");
    // German is the third column in a.csv but the second here, so columns have to be matched by
    // their heading and not by position.
    Write("b.csv", "key,German,French\nLoginMenu/Title,Anmeldung,Connexion\n");
    // Has a valid table inside but the wrong extension, so its key must stay unknown.
    Write("notes.txt", "key,English\nIgnored,ignored\n");
    Localization::LoadFolder(DataDir() / "loc");

    // Languages are listed in the order they first appear: two from a.csv, then French from b.csv.
    EXPECT_EQ(Localization::Languages(), (std::vector<std::string>{"English", "German", "French"}));
    EXPECT_EQ(Localization::Get("LoginMenu/Version"), "Version");
    EXPECT_EQ(Localization::Get("Ignored"), "Ignored");
    Localization::SetLanguage("German");
    EXPECT_EQ(Localization::Get("LoginMenu/Version"), "Version, de");
    EXPECT_EQ(Localization::Get("LoginMenu/Title"), "Anmeldung");
    // An empty cell is no text: the key shows.
    EXPECT_EQ(Localization::Get("Only/English"), "Only/English");
    EXPECT_FALSE(Localization::Has("Only/English"));
    // A language that no table has is accepted without an error; lookups then fall back to the
    // key.
    Localization::SetLanguage("Klingon");
    EXPECT_EQ(Localization::Get("LoginMenu/Title"), "LoginMenu/Title");
}

TEST_F(LocalizationTest, ABrokenTableIsLoggedAndTheOthersStillLoad) {
    Write("a.csv", "key,English\nGood,fine\n");
    Write("b.csv", "key,English\nBad,\"never closed\n");
    Write("c.csv", "word,English\nX,y\n");
    Localization::LoadFolder(DataDir() / "loc");
    // The broken files come after the good one, and their failure must not undo what was already
    // loaded.
    EXPECT_EQ(Localization::Get("Good"), "fine");
    EXPECT_EQ(Localization::Get("Bad"), "Bad");
    EXPECT_TRUE(
        logs.HasSubstring("b.csv' couldn't be read: line 2: a quoted field is never closed"));
    EXPECT_TRUE(logs.HasSubstring("c.csv' couldn't be read: the first column must be 'key'"));
}

TEST_F(LocalizationTest, LabelsFollowTheLanguageUntilTheirTextIsSetDirectly) {
    Localization::SetText("English", "Menu/Close", "Close");
    Localization::SetText("German", "Menu/Close", "Schliessen");
    Label* keyed = nullptr;
    Label* plain = nullptr;
    int notified = 0;
    // Registered after the SetText calls, so the count covers only what happens from here on.
    auto listening = Localization::AddListener([&] { ++notified; });
    LoadScene([&] {
        auto* o = SceneObject::Create("Labels");
        keyed = o->AddComponent<Label>();
        plain = SceneObject::Create("Plain", o)->AddComponent<Label>();
    });
    keyed->SetKey("Menu/Close");
    plain->SetKey("Menu/Close");
    // Setting the text directly ends the label's tie to its key, so the later language change
    // leaves it alone.
    plain->SetText("fixed");
    EXPECT_EQ(keyed->Text(), "Close");
    Localization::SetLanguage("German");
    EXPECT_EQ(keyed->Text(), "Schliessen");
    EXPECT_EQ(plain->Text(), "fixed");
    EXPECT_EQ(notified, 1);
    listening.Disconnect();

    // A destroyed label is no longer told.
    DestroyNow(&keyed->Owner());
    // The destroyed label must have left the listeners, or this call would reach a dead object.
    // The count stays at 1 because the test's own listener was disconnected too.
    Localization::SetLanguage("English");
    EXPECT_EQ(notified, 1);
}

TEST_F(LocalizationTest, TheShippedTablesLoadOnFirstUse) {
    Paths::SetContentDir(DataDir());
    // Goes into "loc", not "localization", so it is not part of the shipped tables.
    Write("ignored.csv", "");
    std::filesystem::create_directories(DataDir() / "localization");
    std::ofstream(DataDir() / "localization" / "t.csv") << "key,English\nHello,Hi there\n";
    // Nothing has called LoadFolder here: the first lookup after a reset loads the tables from the
    // content folder.
    EXPECT_EQ(Localization::Get("Hello"), "Hi there");
    // The content folder is a process-wide setting, so it is put back for the tests that follow.
    Paths::SetContentDir(VANTOR_DEFAULT_CONTENT_DIR);
}

}  // namespace
