// The encodings of the local files, the safe names and the password digest, on real files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>

#include "Files.h"
#include "Harness.h"
#include "storage/Hash.h"
#include "storage/ListedIds.h"
#include "storage/StoreFiles.h"

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using namespace storage;
using testing_support::TempDir;

namespace {

// The length goes out in groups of seven bits, lowest group first, with the high bit set on each
// byte that has another after it. For 300 the low seven bits are 44 (0x2C), which becomes 0xAC,
// and 300 >> 7 leaves 0x02.
TEST(LengthPrefixTest, PrefixBytesAndRoundTrip) {
    struct Case {
        std::size_t length;
        std::string prefix;
    };
    // The lengths sit on both sides of the points where the prefix grows: 127 and 128, 16383 and
    // 16384, then 2097152, the first to need four bytes. The zero prefix is built by count because
    // a plain literal would end at its null byte.
    const Case cases[] = {{0, std::string(1, '\0')},
                          {1, "\x01"},
                          {127, "\x7F"},
                          {128, "\x80\x01"},
                          {300, "\xAC\x02"},
                          {16383, "\xFF\x7F"},
                          {16384, "\x80\x80\x01"},
                          {2097152, "\x80\x80\x80\x01"}};
    for (const auto& c : cases) {
        std::string text(c.length, 'x');
        std::string encoded = EncodeLengthPrefixed(text);
        // The prefix is taken as all that stands before the last c.length bytes, so a prefix of
        // the wrong size fails as well as one with wrong bits.
        EXPECT_EQ(encoded.substr(0, encoded.size() - c.length), c.prefix) << c.length;
        EXPECT_EQ(DecodeLengthPrefixed(encoded), text) << c.length;
    }
    // UTF-8 counts bytes, not characters.
    EXPECT_EQ(EncodeLengthPrefixed("Ünï"), "\x05Ünï");
}

TEST(LengthPrefixTest, BytesAfterTheStringAreIgnored) {
    // The literal is split because a, b and c are hex digits and would be read as part of the \x03
    // escape.
    EXPECT_EQ(DecodeLengthPrefixed("\x03"
                                   "abcXYZ"),
              "abc");
    // Five bytes are the longest prefix accepted, even when they spell zero in a longer form than
    // needed. The explicit length of 5 keeps the final null byte in the string.
    EXPECT_EQ(DecodeLengthPrefixed(std::string("\x80\x80\x80\x80\x00", 5)), "");
}

TEST(LengthPrefixTest, BadPrefixesFail) {
    // In the last entry four bytes give 28 set bits and 0x0F adds bits 28 to 31, so the length
    // read would be 2^32 - 1. It has five bytes, which is allowed, so the number of bytes alone
    // doesn't rule it out.
    const std::string bad[] = {
        "",      // no prefix at all
        "\x80",  // ends inside the prefix
        "\x05"
        "abc",                               // longer than the data
        "\xAC\x02" + std::string(299, 'x'),  // one byte short
        "\x80\x80\x80\x80\x80\x01",          // six bytes
        "\xFF\xFF\xFF\xFF\x0F",              // beyond 31 bits
    };
    for (const auto& data : bad)
        EXPECT_THROW(DecodeLengthPrefixed(data), StoreError) << data.size();
}

TEST(StringFileTest, WriteReadAndOverwriteInPlace) {
    TempDir dir;
    auto file = dir.Path() / "obj";
    WriteStringFile(file, "a longer first text");
    EXPECT_EQ(ReadStringFile(file), "a longer first text");

    OverwriteStringFile(file, "short");
    // The first text has 19 characters and a one-byte prefix, hence 20. Overwriting writes 6
    // bytes, the prefix and "short", and leaves 14 old ones, which the reader never reaches
    // because the prefix tells it where to stop.
    EXPECT_EQ(fs::file_size(file), 20u);  // the old tail stays behind the new string
    EXPECT_EQ(ReadStringFile(file), "short");

    EXPECT_THROW(ReadStringFile(dir.Path() / "missing"), StoreError);
    // Overwriting needs an existing file: it must fail without creating one, which the next check
    // confirms.
    EXPECT_THROW(OverwriteStringFile(dir.Path() / "missing", "x"), StoreError);
    EXPECT_FALSE(fs::exists(dir.Path() / "missing"));
}

TEST(StringFileTest, TruncatedFileFailsAndStaysAsItWas) {
    TempDir dir;
    auto file = dir.Path() / "obj";
    // The prefix promises 16 bytes but only 9 follow. The bytes are compared again afterwards, so
    // a failed read may neither repair nor remove the damaged file.
    WriteBytes(file,
               "\x10"
               "only five");
    EXPECT_THROW(ReadStringFile(file), StoreError);
    EXPECT_EQ(ReadBytes(file),
              "\x10"
              "only five");
}

TEST(TextFileTest, EndsInOneLineBreakWithoutByteOrderMark) {
    TempDir dir;
    auto file = dir.Path() / "SpaceObjects.dat";
    WriteTextFile(file, "Ünï;");
    // Compared as raw bytes, so a byte order mark at the front would show. Reading hands back the
    // added line break too, so a caller gets one character more than it wrote.
    EXPECT_EQ(ReadBytes(file), "Ünï;\n");
    EXPECT_EQ(ReadTextFile(file), "Ünï;\n");
    EXPECT_THROW(ReadTextFile(dir.Path() / "none"), StoreError);
}

TEST(TextFileTest, ReplacementIsANewFileNotARewrite) {
    // A reader holding the old file (here a hard link) keeps the old text whole: the new text
    // went to another file that was renamed over the name, so a crash can't leave a mix.
    TempDir dir;
    auto file = dir.Path() / "Player.dat";
    WriteTextFile(file, "old");
    ASSERT_EQ(::link(file.c_str(), (dir.Path() / "held").c_str()), 0);
    WriteTextFile(file, "new");
    EXPECT_EQ(ReadBytes(file), "new\n");
    EXPECT_EQ(ReadBytes(dir.Path() / "held"), "old\n");
    // No temporary file is left beside it, and the file is the owner's alone.
    std::set<std::string> names;
    for (auto& e : fs::directory_iterator(dir.Path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Player.dat", "held"}));
    // The mask leaves only the nine read, write and execute bits to compare, and the expected mode
    // is 0600.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SafeFolderNameTest, Mapping) {
    // Letters and digits of any script, spaces and some punctuation stay; the rest is written byte
    // by byte as % and two hex digits. A dot is encoded only in first place, which is enough to
    // turn ".." into the plain name "%2E.". The percent sign itself must be encoded, or a name
    // could imitate an encoded one.
    const std::pair<std::string, std::string> cases[] = {
        {"Ann", "Ann"},
        {"Ann Lee_1-2.x", "Ann Lee_1-2.x"},
        {"con", "con"},
        {"Ёлка", "Ёлка"},
        {"名前7", "名前7"},
        {"٣", "٣"},  // a digit of another script
        {".", "%2E"},
        {"..", "%2E."},
        {"../x", "%2E.%2Fx"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"50%", "50%25"},
        {".hidden", "%2Ehidden"},
        {std::string("a\0b", 3), "a%00b"},
        {"tab\there", "tab%09here"},
        {"a\xCC\x81", "a%CC%81"},  // a combining mark is no letter
        {"\xFF\xC3", "%FF%C3"},    // not UTF-8
        {"\xE2\x86\x92", "%E2%86%92"},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(SafeFolderName(name), folder) << name;
    EXPECT_THROW(SafeFolderName(""), StoreError);
}

TEST(SafeFolderNameTest, EveryNameStaysOneFolderInsideTheDataFolder) {
    TempDir dir;
    // Some of these would collide under a weaker mapping. "a/b" becomes "a%2Fb", so the name
    // "a%2Fb" has to become "a%252Fb"; likewise "%" becomes "%25" and "%25" becomes "%2525".
    const std::string names[] = {"../x",   "a/b",   "con",  ".", "..",  "/etc", "~", "Ёлка",
                                 "..\\..", "a%2Fb", "a/b ", "%", "%25", "a:b",  "*?"};
    std::set<std::string> folders;
    for (const auto& name : names) {
        std::string folder = SafeFolderName(name);
        folders.insert(folder);
        fs::path made = dir.Path() / folder;
        // create_directory makes a single level and returns false for a folder that exists, so a
        // name mapped onto an earlier one, or onto the data folder itself, stops the test here.
        ASSERT_TRUE(fs::create_directory(made)) << name;
        // Both sides are made canonical because the temporary folder may itself be reached through
        // a symbolic link.
        EXPECT_EQ(fs::canonical(made).parent_path(), fs::canonical(dir.Path())) << name;
    }
    EXPECT_EQ(folders.size(), std::size(names));  // no two names share a folder
}

// What is remembered of a list file answers "listed" only while the file is in the state it was
// remembered in; anything else is "don't know".
TEST(ListedIdsTest, AnswersOnlyWhileTheFileIsAsRemembered) {
    TempDir dir;
    auto file = dir.Path() / "list";
    // The state is taken after the write, so it describes the file just written. The text handed
    // over lacks the line break that the file has.
    auto remember = [&](const std::string& text) {
        WriteBytes(file, text + "\n");
        ListedIds::Remember(file, text, FileState::Of(file));
    };
    // "tor" has no closing semicolon, so it counts as an entry cut off while being written and is
    // not reported as listed.
    remember("a;b;tor");
    EXPECT_TRUE(ListedIds::SurelyListed(file, "a") && ListedIds::SurelyListed(file, "b"));
    for (const char* no : {"c", "a;", "tor", ""}) EXPECT_FALSE(ListedIds::SurelyListed(file, no));
    EXPECT_FALSE(ListedIds::SurelyListed(dir.Path() / "other", "a"));

    remember("a;");
    // The state must be taken before the append. Added can extend what is remembered only if the
    // file was still in the remembered state just before the new entry went in.
    auto before = FileState::Of(file);
    ASSERT_TRUE(AppendListEntry(file, "c;"));
    ListedIds::Added(file, "c", before);
    EXPECT_TRUE(ListedIds::SurelyListed(file, "a") && ListedIds::SurelyListed(file, "c"));

    // A change that did not go through Added before an entry that did: all is forgotten.
    WriteBytes(file, "x;\n");
    // Taken after the foreign write, so it no longer matches what is remembered. Even "d", which
    // really is in the file, then gets no as its answer, since no here only means that the file
    // has to be read.
    before = FileState::Of(file);
    ASSERT_TRUE(AppendListEntry(file, "d;"));
    ListedIds::Added(file, "d", before);
    EXPECT_FALSE(ListedIds::SurelyListed(file, "d") || ListedIds::SurelyListed(file, "a"));

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    // The copy has the same bytes, size and name, so comparing content or length would miss it.
    // Cutting to 2 bytes leaves "a;" in place, yet the answer for "a" must still become no.
    const Change changes[] = {
        {"replaced by a copy of itself",
         [&] {
             WriteBytes(dir.Path() / "copy", ReadBytes(file));
             fs::rename(dir.Path() / "copy", file);
         }},
        {"cut short", [&] { fs::resize_file(file, 2); }},
        {"grown", [&] { std::ofstream(file, std::ios::app) << "e;"; }},
        {"removed", [&] { fs::remove(file); }},
        {"forgotten", [&] { ListedIds::Forget(); }},
    };
    for (const auto& change : changes) {
        // Each round writes and remembers the file anew, because the change before it may have
        // removed the file or emptied the memory.
        remember("a;b;");
        ASSERT_TRUE(ListedIds::SurelyListed(file, "a")) << change.what;
        change.make();
        EXPECT_FALSE(ListedIds::SurelyListed(file, "a")) << change.what;
    }
    // The memory is reached through static calls and would outlast this test's folder, so it is
    // emptied for the tests that follow.
    ListedIds::Forget();
}

// Where SafeFolderName encodes what it can't keep, this check refuses the id outright. Names the
// store uses for its own files, such as Player.dat, are refused as well, so an object can't take
// their place.
TEST(SafeObjectIdTest, OnlySingleSafeComponents) {
    EXPECT_TRUE(IsSafeObjectId("3f2504e0-4f89-41d3-9a0c-0305e82c3301"));
    EXPECT_TRUE(IsSafeObjectId("A"));
    for (const char* bad : {"", ".", "..", "../x", "a/b", ".hidden", "a\\b", "a%b", "pw.dat",
                            "Player.dat", "SpaceObjects.dat", "Contracts.dat", "a\nb"})
        EXPECT_FALSE(IsSafeObjectId(bad)) << bad;
}

TEST(GetHashTest, Sha512InBase64) {
    using UtilityMethods::GetHash;
    EXPECT_EQ(
        GetHash(""),
        "z4PhNX7vuL3xVChQ1m2AB9Yg5AULVxXcg/SpIdNs6c5H0NE8XYXysP+DGNKHfuwvY7kxvUdBeoGlODJ6+SfaPg==");
    EXPECT_EQ(
        GetHash("abc"),
        "3a81oZNherrMQXNJriBBMRLm+k6JqX6iCp7u5ktV05ohkpkqJ0/BqDa6PCOj/uu9RU1EI2Q86A4qmslPpUyknw==");
    // Text outside ASCII pins down which byte encoding gets hashed.
    EXPECT_EQ(
        GetHash("Ünïcødé"),
        "fTM2lfHDMr6ELgAL7oxiZqdEj6nfG37CmRaRlpRnBQfIqWVTvM5ufma7TTsskJsI2MsQEVlwABKQyxrLx2nw9g==");
    for (const char* text : {"a", "pass word", "x"}) {
        // SHA-512 gives 64 bytes. Base64 turns every 3 bytes into 4 characters, so 21 full groups
        // and one left-over byte make 22 * 4 = 88, the last group ending in "==".
        EXPECT_EQ(GetHash(text).size(), 88u);
        EXPECT_EQ(GetHash(text).substr(86), "==");
    }
}

}  // namespace
