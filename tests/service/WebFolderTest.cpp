// The browser build served at /play/ by the real service on loopback HTTPS: types, codings,
// revalidation, the page's security headers, and paths that try to leave the folder.
#include <brotli/decode.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <map>
#include <set>

#include "ServiceFixture.h"
#include "support/Files.h"

namespace service_tests {
namespace {

using testing_support::ReadBytes;
using testing_support::WriteBytes;

// On failure the result is a short marker, which no expected text equals, so the comparing test
// fails and shows why.
std::string Gunzip(const std::string& in) {
    z_stream z{};
    // 15 is the largest window and the added 16 makes zlib take a gzip wrapper only, so a bare
    // zlib stream sent as "gzip" would be caught.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return "<inflateInit failed>";
    std::string out;
    char buf[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    int rc = Z_OK;
    // Z_OK means there is more to do. Input that is cut short ends the loop too, as inflate then
    // can't go on and reports another code, and the marker is returned.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what this round wrote.
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : "<not gzip>";
}

// Gives the decoded text, or a marker that no expected text equals, as Gunzip does.
std::string Unbrotli(const std::string& in) {
    auto* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    std::string out;
    std::size_t availIn = in.size();
    auto* nextIn = reinterpret_cast<const std::uint8_t*>(in.data());
    // Set just to enter the loop. The whole input is handed over at once, so a decoder that asks
    // for more input has a cut stream, which ends the loop and counts as a failure.
    BrotliDecoderResult rc = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (rc == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::uint8_t buf[65536];
        std::size_t availOut = sizeof buf;
        std::uint8_t* nextOut = buf;
        rc = BrotliDecoderDecompressStream(s, &availIn, &nextIn, &availOut, &nextOut, nullptr);
        out.append(reinterpret_cast<char*>(buf), sizeof buf - availOut);
    }
    BrotliDecoderDestroyInstance(s);
    return rc == BROTLI_DECODER_RESULT_SUCCESS ? out : "<not brotli>";
}

// Text that compresses well and is long enough to be worth it.
std::string Script(const std::string& word) {
    std::string s;
    // The number makes each line differ a little. Script("program") comes to 11090 bytes, and
    // another word gives another text, by which a test can tell which file was served.
    for (int i = 0; i < 400; ++i) s += "console.log('" + word + " " + std::to_string(i) + "');\n";
    return s;
}

class WebFolderTest : public ServiceTest {
protected:
    // Relies on temp being there already. The folder has to be filled and named in the settings
    // here, as the tests send requests from their first line on.
    void Configure(service::ServiceConfig& c) override {
        folder = temp->Path() / "play";
        std::filesystem::create_directories(folder / "sub");
        std::filesystem::create_directories(folder / "empty");
        WriteBytes(folder / "index.html", "<!doctype html><title>stub</title>" + Script("page"));
        WriteBytes(folder / "vantor-web.js", Script("program"));
        // The explicit length is needed because the text holds zero bytes, at which a plain
        // literal would end. With the 5000 zeros after it the file has 5008 bytes and compresses
        // well.
        wasm = std::string("\0asm\1\0\0\0", 8) + std::string(5000, '\0');
        WriteBytes(folder / "vantor-web.wasm", wasm);
        WriteBytes(folder / "vantor-web.data", std::string(3000, 'd'));
        // Just 27 bytes, which makes it the example of a file too small to compress.
        WriteBytes(folder / "vantor-page.css", "body { background: #000; }\n");
        // The run of one letter would compress very well, so when this file is sent as it is, the
        // reason is its type and not its content.
        png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(4000, 'p');
        WriteBytes(folder / "shot.png", png);
        WriteBytes(folder / "sub" / "index.html", "<p>below</p>");
        WriteBytes(folder / ".hidden", "hidden");
        // Lies beside the served folder, within reach of "..", of the link out.js and of the
        // linked folder up. Its text is what the tests look for in answers that must not have it.
        WriteBytes(temp->Path() / "secret.txt", "SECRET");
        std::filesystem::create_symlink(temp->Path() / "secret.txt", folder / "out.js");
        std::filesystem::create_symlink(folder / "vantor-web.js", folder / "in.js");
        std::filesystem::create_directory_symlink(temp->Path(), folder / "up");
        ::mkfifo((folder / "pipe.js").c_str(), 0600);
        c.WebFolder = folder;
    }

    // Any method other than HEAD and POST is sent as GET. The two settings stay on the shared
    // client after the call.
    httplib::Result Fetch(const std::string& path, httplib::Headers headers = {},
                          const std::string& method = "GET") {
        // Paths go out as written. Otherwise the client could encode a "%2e" or a backslash again
        // and the service would see another path than the test means.
        client->set_url_encode(false);
        // The bytes as sent: the test decodes them itself.
        client->set_decompress(false);
        if (method == "HEAD") return client->Head(path, headers);
        if (method == "POST") return client->Post(path, headers, "x", "text/plain");
        return client->Get(path, headers);
    }

    std::filesystem::path folder;
    // wasm keeps the bytes as first written, for the length that HEAD must give and for the
    // changed build in the ETag test.
    std::string wasm, png;
};

TEST_F(WebFolderTest, ServesEachFileWithItsType) {
    // path is what is asked for and file is what must come back. A path ending in a slash stands
    // for the index.html of that folder, and a query such as "?v=2" plays no part in finding the
    // file.
    struct Case {
        std::string path, file, type;
    } cases[] = {
        {"/play/", "index.html", "text/html; charset=utf-8"},
        {"/play/index.html", "index.html", "text/html; charset=utf-8"},
        {"/play/vantor-web.js", "vantor-web.js", "text/javascript; charset=utf-8"},
        {"/play/vantor-web.wasm", "vantor-web.wasm", "application/wasm"},
        {"/play/vantor-web.data", "vantor-web.data", "application/octet-stream"},
        {"/play/vantor-page.css", "vantor-page.css", "text/css; charset=utf-8"},
        {"/play/shot.png", "shot.png", "image/png"},
        {"/play/sub/", "sub/index.html", "text/html; charset=utf-8"},
        {"/play/vantor-web.js?v=2", "vantor-web.js", "text/javascript; charset=utf-8"},
    };
    for (const auto& c : cases) {
        auto res = Fetch(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 200) << c.path;
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type) << c.path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not thousands of
        // bytes.
        EXPECT_TRUE(res->body == ReadBytes(folder / c.file)) << c.path;
        EXPECT_FALSE(res->has_header("Content-Encoding")) << c.path;
        // no-cache lets a browser keep the file but makes it ask again before use, which is where
        // the ETags tested below come in.
        EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache") << c.path;
    }

    // The page's relative links need the slash: from "/play" the name vantor-web.js would resolve
    // to "/vantor-web.js".
    auto moved = Fetch("/play");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, 301);
    EXPECT_EQ(moved->get_header_value("Location"), "/play/");

    auto head = Fetch("/play/vantor-web.wasm", {}, "HEAD");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    // HEAD gives the length that GET would send, 5008, with no body behind it.
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(wasm.size()));
    EXPECT_TRUE(head->body.empty());
    // The connection stays usable after a header-only answer.
    auto after = Fetch("/play/vantor-page.css");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);

    auto post = Fetch("/play/index.html", {}, "POST");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 405);
    EXPECT_EQ(post->get_header_value("Allow"), "GET, HEAD");
}

// Brotli wins over gzip when both are accepted, wherever it stands in the header. A q of 0 refuses
// a coding, also when written 0.000, names are matched without regard to case, and "*" stands for
// whatever the service likes best.
TEST_F(WebFolderTest, CompressesAsTheBrowserAccepts) {
    struct Case {
        std::string path, accept, coding;
    } cases[] = {
        {"/play/vantor-web.js", "", ""},
        {"/play/vantor-web.js", "identity", ""},
        {"/play/vantor-web.js", "gzip", "gzip"},
        {"/play/vantor-web.js", "gzip, deflate, br", "br"},
        {"/play/vantor-web.js", "br;q=0, gzip;q=0.5", "gzip"},
        {"/play/vantor-web.js", "BR", "br"},
        {"/play/vantor-web.js", "*", "br"},
        {"/play/vantor-web.js", "*;q=0", ""},
        {"/play/vantor-web.js", "gzip;q=0.000, br;q=0", ""},
        {"/play/vantor-web.wasm", "gzip, br", "br"},
        {"/play/vantor-web.data", "gzip", "gzip"},
        {"/play/", "br", "br"},
        // Already compressed, or too small to gain: sent as they are.
        {"/play/shot.png", "gzip, br", ""},
        {"/play/vantor-page.css", "gzip, br", ""},
    };
    // For each file, the pairs of tag and coding seen, joined by a slash. Being a set, it folds
    // repeated cases: the nine for vantor-web.js leave three entries, for plain, gzip and br.
    std::map<std::string, std::set<std::string>> tags;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " with \"" + c.accept + "\"");
        httplib::Headers h;
        if (!c.accept.empty()) h.emplace("Accept-Encoding", c.accept);
        auto res = Fetch(c.path, h);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.coding);
        // 6 is the length of "/play/".
        std::string file = c.path == "/play/" ? "index.html" : c.path.substr(6);
        std::string original = ReadBytes(folder / file);
        std::string body = c.coding == "gzip" ? Gunzip(res->body)
                           : c.coding == "br" ? Unbrotli(res->body)
                                              : res->body;
        EXPECT_TRUE(body == original) << body.substr(0, 80);
        if (!c.coding.empty()) {
            EXPECT_LT(res->body.size(), original.size());
        }
        // Vary must be there even when a compressible file went out plain, or a cache could hand
        // that form to everyone. The other two files have one form, so they carry no Vary.
        bool compressible = file != "shot.png" && file != "vantor-page.css";
        EXPECT_EQ(res->get_header_value("Vary"), compressible ? "Accept-Encoding" : "");
        tags[file].insert(res->get_header_value("ETag") + "/" + c.coding);
    }
    // One tag per coding of a file: a cache never answers one coding with another's bytes.
    for (const auto& [file, seen] : tags) {
        std::set<std::string> distinct;
        // Cuts at the first slash, so this relies on tags that hold no slash themselves.
        for (const auto& s : seen) distinct.insert(s.substr(0, s.find('/')));
        std::set<std::string> codings;
        for (const auto& s : seen) codings.insert(s.substr(s.find('/') + 1));
        // Fails both ways: two codings sharing a tag leave fewer tags than codings, and a coding
        // whose tag changed between requests leaves more.
        EXPECT_EQ(distinct.size(), codings.size()) << file;
    }
}

TEST_F(WebFolderTest, PrefersFilesCompressedAtBuildTimeWhenNotOlder) {
    // A build-time form is told apart by decoding to other text than the file's.
    std::string made = Script("made at build time");
    std::string gz;
    {
        // 15 + 16 writes a gzip wrapper, the counterpart of the value in Gunzip.
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
        // deflateBound gives room enough for the worst case, so a single call with Z_FINISH
        // completes the stream. The string is cut to the real length afterwards.
        gz.resize(deflateBound(&z, uLong(made.size())));
        z.next_in = reinterpret_cast<Bytef*>(made.data());
        z.avail_in = uInt(made.size());
        z.next_out = reinterpret_cast<Bytef*>(gz.data());
        z.avail_out = uInt(gz.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        gz.resize(z.total_out);
        deflateEnd(&z);
    }
    // A negative age makes the .gz newer: -1 puts it one second after the file. An equal time
    // still counts as fresh, while ten seconds older means the file was changed since and the .gz
    // must be passed over.
    struct Case {
        std::string name;
        int gzAgeSeconds;  // how much older the .gz is than the file
        std::string expected;
    } cases[] = {
        {"fresh.js", -1, made},
        {"same.js", 0, made},
        {"stale.js", 10, Script("plain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, Script("plain"));
        WriteBytes(folder / (c.name + ".gz"), gz);
        // Set relative to the file's own time, as the two writes above fall so close together that
        // their order would not be dependable.
        std::filesystem::last_write_time(folder / (c.name + ".gz"),
                                         std::filesystem::last_write_time(folder / c.name) -
                                             std::chrono::seconds(c.gzAgeSeconds));
        auto res = Fetch("/play/" + c.name, {{"Accept-Encoding", "gzip"}});
        ASSERT_TRUE(res);
        // True in all three cases, since the service compresses the file itself when the .gz is
        // stale. So the coding doesn't tell which form was used; the decoded text does.
        EXPECT_EQ(res->get_header_value("Content-Encoding"), "gzip");
        EXPECT_TRUE(Gunzip(res->body) == c.expected);
    }
}

TEST_F(WebFolderTest, RevalidatesWithEtags) {
    auto first = Fetch("/play/vantor-web.wasm", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(first);
    std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    // A leading quote means a strong tag; a weak one would start with W/.
    EXPECT_EQ(etag.front(), '"');

    // The tag may come back with a weak mark or inside a list and still match, and "*" matches any
    // form. Changing just the accepted coding turns the answer from 304 to 200.
    struct Case {
        std::string ifNoneMatch, accept;
        int status;
    } cases[] = {
        {etag, "br", 304},
        {"W/" + etag, "br", 304},
        {"\"other\", " + etag, "br", 304},
        {"*", "br", 304},
        {"\"other\"", "br", 200},
        // The tag names the brotli form; the plain form is another.
        {etag, "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ifNoneMatch + " / " + c.accept);
        httplib::Headers h{{"If-None-Match", c.ifNoneMatch}};
        if (!c.accept.empty()) h.emplace("Accept-Encoding", c.accept);
        auto res = Fetch("/play/vantor-web.wasm", h);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // The 304 repeats the tag and Vary, so that a cache can tell which of its stored forms is
        // confirmed.
        if (c.status == 304) {
            EXPECT_TRUE(res->body.empty());
            EXPECT_EQ(res->get_header_value("ETag"), etag);
            EXPECT_EQ(res->get_header_value("Vary"), "Accept-Encoding");
        }
    }

    // A new build of the file: the old tag no longer matches and the new bytes come.
    WriteBytes(folder / "vantor-web.wasm", wasm + "more");
    // No coding is asked for here, so the body can be compared with the new bytes directly. The
    // file was replaced while the service was running, so this also shows that no earlier copy is
    // served.
    auto changed = Fetch("/play/vantor-web.wasm", {{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, wasm + "more");
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

// The paths stand for four kinds of answer: the page, another file, a 404 and the redirect. The
// headers must be on each of them, not just on the page.
TEST_F(WebFolderTest, GivesThePageItsSecurityHeaders) {
    for (std::string path : {"/play/", "/play/vantor-web.wasm", "/play/missing.js", "/play"}) {
        SCOPED_TRACE(path);
        auto res = Fetch(path);
        ASSERT_TRUE(res);
        // Compared as a whole, so any change of the policy has to be made here too.
        // 'wasm-unsafe-eval' lets the page compile WebAssembly without opening eval to scripts.
        EXPECT_EQ(res->get_header_value("Content-Security-Policy"),
                  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
                  "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; "
                  "object-src 'none'; base-uri 'none'; form-action 'none'; "
                  "frame-ancestors 'none'");
        // With nosniff a browser goes by the declared type alone, so the types checked in the
        // first test have to be right for the page to load.
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
        EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY");
        // Same origin as the web functions: nothing is opened to other sites.
        EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
    }
    // The web functions beside it keep their own answers.
    Reply version = Get("InsertIpPlatformVersionCheck", "0.9.42");
    EXPECT_EQ(version.status, 200);
}

// The refusal is the same 404 whatever the reason, so it doesn't tell whether something is there.
// "/play/sub/.." would lead back inside the folder and is refused all the same, and "/playground"
// merely begins with the same letters.
TEST_F(WebFolderTest, ServesNothingOutsideTheFolder) {
    const char* paths[] = {
        "/play/../vantor.db",
        "/play/%2e%2e/vantor.db",
        "/play/..%2fsecret.txt",
        "/play/sub/../../secret.txt",
        "/play/sub/..",
        "/play/.hidden",
        "/play/%2ehidden",
        "/play//index.html",
        "/play/out.js",         // a link out of the folder
        "/play/in.js",          // links are not followed at all
        "/play/up/secret.txt",  // nor a linked folder
        "/play/pipe.js",        // a pipe: refused at once, not waited on
        "/play/sub",            // a folder without its slash
        "/play/empty/",         // a folder without an index: never a listing
        "/play/missing.js",
        "/play/index.html%00.js",
        "/play/sub\\..\\..\\secret.txt",
        "/play/vantor-web.js/",
        "/playground",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto res = Fetch(path);
        // An answer has to come for the pipe as well. Opening a pipe to read waits until someone
        // writes to it, which here would be never.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->body.find("SECRET"), std::string::npos);
        EXPECT_EQ(res->body.find("hidden\n"), std::string::npos);
    }
}

// Leaves the settings as the fixture makes them, with no web folder named.
class NoWebFolderTest : public ServiceTest {};

TEST_F(NoWebFolderTest, SaysHowToGetTheGame) {
    auto res = client->Get("/play/");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // The 404 is meant for a person who opened the address, so its text must name both the build
    // command and the option. The security header is there even without a folder.
    EXPECT_NE(res->body.find("make web"), std::string::npos);
    EXPECT_NE(res->body.find("--web-folder"), std::string::npos);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
}

}  // namespace
}  // namespace service_tests
