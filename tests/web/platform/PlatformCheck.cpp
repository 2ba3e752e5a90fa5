// The engine's browser parts, run in a real browser against the loopback HTTPS server of
// run-platform-check: HTTP through the browser's requests, the data folder kept across a reload,
// movies through the <video> element, the page's paste, the URL opener. Each check reports one
// line; the page sends the lines to the server, which fails the run on any "FAIL".
#include <SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioConvert.h"
#include "engine/audio/AudioStart.h"
#include "engine/core/Desktop.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/net/Fetch.h"
#include "engine/net/HttpClient.h"
#include "engine/store/DataFolders.h"
#include "engine/store/Persistence.h"
#include "engine/store/Preferences.h"
#include "engine/store/SafeFiles.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoPlayer.h"
#include "engine/widgets/Clipboard.h"

using namespace engine;
using namespace engine::net;

namespace {

// A step is polled once a frame until it says it is done.
struct Step {
    // The ?only= filter in main compares the start of this name with its prefixes, and names
    // starting with "store" are kept whatever the filter says.
    std::string name;
    // Runs once, in the first frame in which the step is current. done is asked for the first time
    // right after it, in that same frame.
    std::function<void()> start;
    std::function<bool()> done;  // polled every frame
    // Real seconds counted from start. The steps here are built from three values, so they all get
    // this default.
    double limitSeconds = 20;
};

// Global because main returns while the browser goes on calling Frame.
std::unique_ptr<Engine> g_engine;
// Filled and filtered before the main loop starts. Frame keeps a reference into it while a step's
// functions run, so a step must not add further steps.
std::vector<Step> g_steps;
std::size_t g_current = 0;
// Belongs to the step at g_current: Frame clears it whenever it moves on, so that the next step
// gets its own start and its own time limit.
bool g_started = false;
double g_startedAt = 0;
int g_failures = 0;

// The failure count rests on the text alone: a line that begins with "FAIL" adds one, whatever
// else it says.
void Report(const std::string& line) {
    if (line.rfind("FAIL", 0) == 0) ++g_failures;
    EM_ASM({ window.vantorCheck.report(UTF8ToString($0)); }, line.c_str());
}
// Reports and returns, so a failed check does not end its step, and later checks in the same step
// still run.
void Expect(bool ok, const std::string& what) {
    Report(std::string(ok ? "ok   " : "FAIL ") + what);
}

// The script allocates a buffer on the C heap, with one byte more than the UTF-8 length for the
// terminating zero, and hands over its address. The caller has to free it, so the text is copied
// into a string first.
std::string Origin() {
    char* text = (char*)EM_ASM_INT({
        var size = lengthBytesUTF8(location.origin) + 1;
        var ptr = _malloc(size);
        stringToUTF8(location.origin, ptr, size);
        return ptr;
    });
    std::string origin(text);
    std::free(text);
    return origin;
}

// Takes the result out of the call's awaiter directly, without a coroutine. This skips the
// awaiter's own ready test and suspension, so call it after Done() has returned true, as each
// caller here does.
HttpResult ValueOf(const HttpCall& call) {
    return call.Result().operator co_await().await_resume();
}
// With ?phase=2 this gives 2; with the parameter absent or empty it gives 1. Main treats every
// value other than 1 as the run after the reload.
int Phase() {
    return EM_ASM_INT({ return Number(new URLSearchParams(location.search).get('phase') || 1); });
}

// ---- HTTP ----

struct HttpCase {
    const char* name;
    HttpMethod method;
    // Either a path on the page's own server or a complete address starting with "https:".
    const char* path;
    std::string body;
    // When this is set, the result must also carry an error text.
    bool networkFailed;
    long status;
    const char* bodyHas;  // part of the answer's body
};

void AddHttpSteps() {
    // Static because the steps keep references to these rows and run long after this function has
    // returned.
    static const HttpCase cases[] = {
        {"GET with headers", HttpMethod::Get, "/echo", "", false, 200,
         "GET|application/json|0.9.42|WebGL"},
        {"POST with a body", HttpMethod::Post, "/echo", "{\"a\":1}", false, 200, "POST|{\"a\":1}"},
        {"404 with its body", HttpMethod::Get, "/missing", "", false, 404, "not here"},
        {"500 with its body", HttpMethod::Post, "/fail", "x", false, 500, "broken"},
        {"no server", HttpMethod::Get, "https://127.0.0.1:9/", "", true, 0, ""},
    };
    for (const HttpCase& c : cases) {
        // Shared by both functions of the step: start puts the call into it, done polls it. Each
        // row gets its own.
        auto call = std::make_shared<HttpCall>();
        g_steps.push_back(
            {std::string("http: ") + c.name,
             [call, &c] {
                 HttpRequest r;
                 r.Method = c.method;
                 // rfind with position 0 tests the beginning only. "/echo" gets the page's origin
                 // put in front, while the "no server" row is used as it stands.
                 r.Url = std::string(c.path).rfind("https:", 0) == 0 ? c.path : Origin() + c.path;
                 // The GET row looks for these three header values in the answer of /echo, so a
                 // value changed here must be changed in the row's bodyHas as well.
                 if (c.method == HttpMethod::Get)
                     r.Headers = {{"Content-Type", "application/json"},
                                  {"Version", "0.9.42"},
                                  {"Platform", "WebGL"}};
                 else
                     r.Headers = {{"Content-Type", "application/json"}};
                 r.Body = c.body;
                 *call = HttpClient::Shared().Send(r);
                 // Never inside Send.
                 Expect(!call->Done(), std::string("http: ") + c.name + ": not done inside Send");
             },
             [call, &c] {
                 if (!call->Done()) return false;
                 HttpResult r = ValueOf(*call);
                 // An HTTP error status still counts as an answer. For the 404 row NetworkFailed
                 // must be false, the status exactly 404 and "not here" somewhere in the body.
                 bool ok = r.NetworkFailed == c.networkFailed && r.Status == c.status &&
                           r.Body.find(c.bodyHas) != std::string::npos &&
                           (!c.networkFailed || !r.Error.empty());
                 // The report quotes at most the first 80 bytes of the body, which keeps it
                 // readable when an unexpected page comes back.
                 Expect(ok, std::string("http: ") + c.name + " (status " +
                                std::to_string(r.Status) + ", error '" + r.Error + "', body '" +
                                r.Body.substr(0, 80) + "')");
                 // The step is over whether or not the check held; Expect has already counted a
                 // failure.
                 return true;
             }});
    }
    // The one time limit: a server that never answers ends the request as a network failure.
    auto slow = std::make_shared<HttpCall>();
    g_steps.push_back({"http: time limit",
                       [slow] {
                           // The limits are set on the shared client before Send, and stay in
                           // force for other requests until done puts the defaults back.
                           HttpLimits limits;
                           limits.ConnectTimeoutMs = 500;
                           limits.LowSpeedSeconds = 1;
                           HttpClient::Shared().SetLimits(limits);
                           *slow = HttpClient::Shared().Send({HttpMethod::Get, Origin() + "/slow"});
                       },
                       [slow] {
                           if (!slow->Done()) return false;
                           HttpResult r = ValueOf(*slow);
                           // The search is case-sensitive, so the client's error text has to
                           // contain "Timeout" spelled this way.
                           Expect(r.NetworkFailed && r.Error.find("Timeout") != std::string::npos,
                                  "http: a silent server times out (" + r.Error + ")");
                           // Default limits again; otherwise the steps that follow would run with
                           // the half-second connect limit and the one-second low-speed limit.
                           HttpClient::Shared().SetLimits({});
                           return true;
                       }});
    // Dropping a call in flight abandons it: nothing arrives later, the next request works.
    auto after = std::make_shared<HttpCall>();
    g_steps.push_back(
        {"http: cancel",
         [after] {
             {
                 // The inner block destroys this handle at its closing brace, before the second
                 // request is sent and without waiting for an answer.
                 HttpCall dropped =
                     HttpClient::Shared().Send({HttpMethod::Get, Origin() + "/slow"});
             }
             *after = HttpClient::Shared().Send({HttpMethod::Get, Origin() + "/echo"});
         },
         [after] {
             if (!after->Done()) return false;
             HttpResult r = ValueOf(*after);
             // The second call is done at this point, so a count above zero would mean that the
             // dropped call is still being carried.
             Expect(r.Status == 200 && HttpClient::Shared().InFlight() == 0,
                    "http: a dropped call is abandoned, the next one answers (" +
                        std::to_string(r.Status) + " " + r.Error + ", " +
                        std::to_string(HttpClient::Shared().InFlight()) + " in flight)");
             return true;
         }});
    // Fetch returns its result directly, so both checks are made in start and done has nothing to
    // wait for.
    g_steps.push_back({"fetch: no waiting download",
                       [] {
                           // The message is compared word for word, unlike the web GET below,
                           // where any error text will do.
                           auto ftp = Fetch("ftp://127.0.0.1/Player/script.txt");
                           Expect(!ftp.Ok && ftp.Error == "FTP is not available in the browser",
                                  "fetch: FTP gives a clear network error");
                           auto web = Fetch(Origin() + "/echo");
                           Expect(!web.Ok && !web.Error.empty(),
                                  "fetch: a waiting web GET gives a network error (" + web.Error +
                                      ")");
                       },
                       [] { return true; }});
}

// ---- Data folder kept across a reload ----

const char* const KEPT_TEXT = "kept across a reload";

// Phase 1 loads the folder and writes to it; any other phase loads it and reads back what phase 1
// left. The file names, texts and preference values in the two branches must therefore stay in
// step.
void AddStoreSteps(int phase) {
    auto loaded = std::make_shared<int>(0);
    g_steps.push_back({"store: load",
                       [loaded] {
                           // The callback sets the flag for an error as well, so a failed load is
                           // reported at once and does not run into the time limit.
                           store::LoadDataFolder([loaded](const std::string& error) {
                               Expect(error.empty(),
                                      "store: the kept folder loads (" + error + ")");
                               *loaded = 1;
                           });
                       },
                       [loaded] { return *loaded != 0; }});
    auto file = std::make_shared<std::filesystem::path>();
    if (phase == 1) {
        g_steps.push_back({"store: write",
                           [file] {
                               auto dir = DataFolders::Ensure(DataFolders::DataDir() / "Player");
                               *file = dir / "Player.dat";
                               files::WriteFileAtomically(*file, KEPT_TEXT, true);
                               // A plain append in the same frame goes with the atomic write's
                               // save.
                               std::ofstream(dir / "SpaceObjects.dat", std::ios::app) << "A;";
                               // The stream above is a temporary, closed at the end of its
                               // statement, so "A;" has already been written to the file. The test
                               // stands in the same frame as the writes, when their save must
                               // still be pending.
                               Expect(!store::AllSaved(),
                                      "store: a save is under way after the write");
                               // The && stops at the first preference that cannot be set, so after
                               // a failure the remaining ones are not written.
                               Expect(Preferences::SetString("Language", "English") &&
                                          Preferences::SetFloat("MusicVol", 0.7f) &&
                                          Preferences::SetProtectedString("Password", "secret"),
                                      "store: preferences saved, one sealed");
                           },
                           [] { return true; }});
        // A write while that save is still under way queues one more save after it.
        g_steps.push_back({"store: write during a save",
                           [] {
                               // Read before the write, because the write itself brings a new save
                               // with it and the answer would then say nothing about the first
                               // one.
                               bool busy = !store::AllSaved();
                               files::WriteFileAtomically(
                                   DataFolders::DataDir() / "Player" / "pw.dat", "second", true);
                               // Reported as ok in both cases, since timing decides which one
                               // happens; the text records which it was. The step then waits for
                               // AllSaved, so the next step does not begin with these writes still
                               // unsaved.
                               Report(
                                   std::string("ok   store: a second write ") +
                                   (busy ? "while the first save runs" : "after the first save"));
                           },
                           [] { return store::AllSaved(); }});
    } else {
        g_steps.push_back(
            {"store: read after the reload",
             [] {
                 auto dir = DataFolders::DataDir() / "Player";
                 auto read = files::ReadWhole(dir / "Player.dat");
                 Expect(read.status == files::ReadResult::Status::Ok && read.data == KEPT_TEXT,
                        "store: the atomic write survived the reload");
                 std::ifstream in(dir / "SpaceObjects.dat");
                 // Copies the file byte for byte, white space included. If the file could not be
                 // opened the string stays empty and the check below fails.
                 std::string index((std::istreambuf_iterator<char>(in)), {});
                 // The write appends, so the comparison also notices a repeated write: two phase 1
                 // runs on the same kept folder would leave "A;A;" and fail here.
                 Expect(index == "A;",
                        "store: the append of the same frame survived (" + index + ")");
                 auto second = files::ReadWhole(dir / "pw.dat");
                 Expect(second.data == "second", "store: the write made during a save survived");
                 // The float is compared exactly, so it must come back from the store as the same
                 // 0.7f. The password is read twice: GetProtectedString must give the plain text,
                 // while plain GetString must show the stored form beginning with "enc1:".
                 Expect(Preferences::GetString("Language", "") == "English" &&
                            Preferences::GetFloat("MusicVol", 0) == 0.7f &&
                            Preferences::GetProtectedString("Password") == "secret" &&
                            Preferences::GetString("Password", "").rfind("enc1:", 0) == 0,
                        "store: the preferences survived the reload, the sealed one still sealed");
             },
             [] { return true; }});
    }
}

// ---- Movies ----

struct MovieCase {
    const char* name;
    const char* file;
    bool plays;
};

void AddMovieSteps() {
    // Static, as the steps refer to the rows after this function has returned.
    static const MovieCase cases[] = {
        {"the intro movie plays", "/content/CompanyLogo.mp4", true},
        {"a missing file fails", "/content/NoSuchMovie.mp4", false},
        {"a broken file fails", "/content/Broken.mp4", false},
        {"a relative name the page does not serve fails", "NoSuchMovie.mp4", false},
    };
    for (const MovieCase& c : cases) {
        // A shared holder for a decoder that does not exist yet. Start fills it later, and done
        // sees the decoder because both functions hold the same outer pointer.
        auto decoder = std::make_shared<std::shared_ptr<VideoDecoder>>();
        auto frame = std::make_shared<VideoDecoder::Frame>();
        g_steps.push_back(
            {std::string("movie: ") + c.name,
             [decoder, &c] { *decoder = VideoDecoder::Start(c.file, false, false); },
             [decoder, frame, &c] {
                 auto& d = **decoder;
                 std::string message;
                 // Asked before Prepared, so a file that cannot be played ends its step at once.
                 // Whether that is right depends on the row: good for the missing and broken
                 // files, a failure for the intro movie.
                 if (d.Failed(message)) {
                     Expect(!c.plays,
                            std::string("movie: ") + c.name + " (error: " + message + ")");
                     d.Stop();
                     return true;
                 }
                 if (!d.Prepared()) return false;
                 d.SetWanted(0);
                 // The logo fades in from black: wait for a picture with something on it.
                 bool drawn = false;
                 // Looks at one pixel of four bytes at a time and stops at the first whose red,
                 // green or blue is above 16 of 255. Alpha is ignored, since an opaque black
                 // picture would otherwise count as drawn.
                 if (d.TakeFrameAt(0, *frame))
                     for (std::size_t i = 0; i + 3 < frame->rgba.size() && !drawn; i += 4)
                         drawn = frame->rgba[i] > 16 || frame->rgba[i + 1] > 16 ||
                                 frame->rgba[i + 2] > 16;
                 // A movie that stays dark keeps the step waiting until Frame reports that there
                 // was no outcome within the time limit.
                 if (!drawn) return false;
                 // Reaching this point with a row that should not play is a failure too. The
                 // picture must be tightly packed at four bytes a pixel: 320 x 180 needs exactly
                 // 230400 bytes.
                 Expect(c.plays && frame->width > 0 && frame->height > 0 && d.PassLength() > 0 &&
                            frame->rgba.size() == std::size_t(frame->width * frame->height * 4),
                        std::string("movie: ") + c.name + " (" + std::to_string(frame->width) +
                            "x" + std::to_string(frame->height) + ", " +
                            std::to_string(d.PassLength()) + " s, a picture drawn)");
                 d.Stop();
                 return true;
             }});
    }
}

// The player component over the browser's decoder: a movie ends with exactly one end notice, a
// missing one with exactly one error notice, which is what the movie controller waits for.
struct NoticeCase {
    const char* name;
    const char* file;
    // How many notices of each kind must have come when the step is judged.
    int ends, errors;
};

void AddPlayerSteps() {
    // Static for the same reason as the other tables: the steps hold references to the rows.
    static const NoticeCase cases[] = {
        {"the intro movie ends with its end notice", "/content/CompanyLogo.mp4", 1, 0},
        {"a missing movie ends with its error notice", "/content/NoSuchMovie.mp4", 0, 1},
    };
    for (const NoticeCase& c : cases) {
        // Shared by the two notice handlers and done, so it lives as long as any of them.
        struct Seen {
            int ends = 0, errors = 0;
            std::string message;
            VideoPlayer* player = nullptr;
        };
        auto seen = std::make_shared<Seen>();
        g_steps.push_back(
            {std::string("player: ") + c.name,
             [seen, &c] {
                 auto* object = SceneObject::Create("Movie");
                 seen->player = object->AddComponent<VideoPlayer>();
                 seen->player->PlayOnStart = false;
                 seen->player->SetSource(VideoSource::Url);
                 seen->player->SetUrl(c.file);
                 // Both handlers are attached before Play, so that a notice sent early is counted
                 // as well.
                 seen->player->AddEndReached([seen](VideoPlayer&) { ++seen->ends; });
                 seen->player->AddErrorReceived([seen](VideoPlayer&, const std::string& message) {
                     ++seen->errors;
                     seen->message = message;
                 });
                 seen->player->Play();
             },
             [seen, &c] {
                 // Judged on the first poll that finds a notice. If two have arrived by then, or
                 // one of each kind, the counts differ from the row and the check fails.
                 if (seen->ends + seen->errors == 0) return false;
                 Expect(
                     seen->ends == c.ends && seen->errors == c.errors && !seen->player->IsPlaying(),
                     std::string("player: ") + c.name + " (" + std::to_string(seen->ends) +
                         " end, " + std::to_string(seen->errors) + " error " + seen->message + ")");
                 return true;
             }});
    }
}

// ---- Sound: converted by SDL's stream, resumed by the player's first key ----

struct ConvertCase {
    const char* name;
    std::uint16_t format;
    int channels, rate;
    bool ok;
};

// One second of a 440 Hz tone at half scale, in the given format.
std::vector<std::uint8_t> Tone(const ConvertCase& c) {
    // One second is c.rate frames: mono 16-bit at 22050 Hz gives 44100 bytes, stereo float at
    // 44100 Hz gives 352800.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < c.rate; ++i) {
        float v = 0.5f * std::sin(2 * 3.14159265f * 440 * float(i) / float(c.rate));
        // Every channel gets the same sample, which is what makes the comparison of left and right
        // meaningful after a mono conversion.
        for (int ch = 0; ch < c.channels; ++ch) {
            // Anything that is not 16-bit is written as float, so a row with a third format needs
            // a branch of its own here.
            if (c.format == AUDIO_S16SYS) {
                // A sample of 0.5 becomes 16383, as the conversion cuts off the fraction. The
                // bytes are then copied in the machine's own order, which is what the SYS formats
                // stand for.
                std::int16_t s = std::int16_t(v * 32767);
                auto* p = reinterpret_cast<std::uint8_t*>(&s);
                bytes.insert(bytes.end(), p, p + 2);
            } else {
                auto* p = reinterpret_cast<std::uint8_t*>(&v);
                bytes.insert(bytes.end(), p, p + 4);
            }
        }
    }
    return bytes;
}

void AddConvertSteps() {
    // The step's function captures nothing and can use this table because it is static.
    static const ConvertCase cases[] = {
        {"mono 16-bit at 22050 Hz", AUDIO_S16SYS, 1, 22050, true},
        {"stereo float at 44100 Hz", AUDIO_F32SYS, 2, 44100, true},
        {"six channels float at 48000 Hz", AUDIO_F32SYS, 6, 48000, true},
        {"nine channels", AUDIO_F32SYS, 9, 48000, false},
    };
    g_steps.push_back(
        {"sound: converted to the mixer's format",
         [] {
             for (const ConvertCase& c : cases) {
                 auto bytes = Tone(c);
                 std::vector<float> out;
                 std::string error;
                 bool ok = ConvertToMixerFormat(bytes.data(), bytes.size(), c.format, c.channels,
                                                c.rate, out, error);
                 // A refused format must return false and give an error; its output is not looked
                 // at.
                 if (!c.ok) {
                     Expect(!ok && !error.empty(),
                            std::string("sound: ") + c.name + " refused (" + error + ")");
                     continue;
                 }
                 // The output is interleaved stereo, two floats a frame, so 96000 floats are 48000
                 // frames.
                 std::size_t frames = out.size() / 2;
                 float peak = 0;
                 bool sidesEqual = true;
                 for (std::size_t i = 0; i < frames; ++i) {
                     // The peak is taken from the left channel; the right one is compared with it
                     // in the next line.
                     peak = std::max(peak, std::fabs(out[i * 2]));
                     sidesEqual = sidesEqual && out[i * 2] == out[i * 2 + 1];
                 }
                 // One second should give about 48000 frames at the mixer's rate, with just under
                 // 500 either way allowed for resampling. The tone peaks at 0.5, and 0.3 to 0.6
                 // leaves room for mixing channels down. Equal sides are demanded of mono input
                 // alone.
                 Expect(ok && frames > 47500 && frames < 48500 && (c.channels != 1 || sidesEqual) &&
                            peak > 0.3f && peak < 0.6f,
                        std::string("sound: ") + c.name + " (" + std::to_string(frames) +
                            " frames at 48 kHz, peak " + std::to_string(peak) + ", " + error + ")");
             }
         },
         [] { return true; }});
}

void AddSoundSteps() {
    AddConvertSteps();
    g_steps.push_back(
        {"sound: resumed on the first key",
         [] {
             // A context such as SDL's audio makes, suspended as a browser leaves it.
             EM_ASM({ window.vantorCheck.fakeAudioContext(Module); });
             audio::DeviceOpened();
             int before = EM_ASM_INT({ return Module.SDL2.audioContext.state == "running"; });
             EM_ASM({ window.vantorCheck.pressKey(); });
             // Read straight after the key press, in the same frame, so the state has to change
             // during the key handling itself.
             int after = EM_ASM_INT({ return Module.SDL2.audioContext.state == "running"; });
             Expect(!before && after, "sound: suspended until a key, running after it");
             // Takes the context away again, so that nothing later in the page finds it in Module.
             EM_ASM({ delete Module.SDL2; });
         },
         [] { return true; }});
}

// A paused player's movie stands still in the browser too, and goes on from there.
void AddPauseStep() {
    struct State {
        VideoPlayer* player = nullptr;
        // When the current phase began, in milliseconds, unlike the movie times, which are in
        // seconds.
        double phaseAt = 0;
        // 0 plays, 1 lets the pause settle, 2 measures the standstill, 3 plays on.
        int phase = 0;
        double paused = 0;
    };
    auto st = std::make_shared<State>();
    // Reads the position from the page's video element itself, not from the player. It takes the
    // last entry, so it relies on no other movie having been started after this one, and gives -1
    // when there is none.
    auto movieTime = [] {
        return EM_ASM_DOUBLE({
            var items = Object.values(Module.vantorVideos);
            return items.length ? items[items.length - 1].element.currentTime : -1;
        });
    };
    g_steps.push_back({"player: a paused movie stands still",
                       [st] {
                           auto* object = SceneObject::Create("Paused movie");
                           st->player = object->AddComponent<VideoPlayer>();
                           st->player->PlayOnStart = false;
                           st->player->SetSource(VideoSource::Url);
                           st->player->SetUrl("/content/CompanyLogo.mp4");
                           st->player->Play();
                           st->phaseAt = emscripten_get_now();
                       },
                       [st, movieTime] {
                           double since = emscripten_get_now() - st->phaseAt;
                           // Both conditions are needed: a second on the clock can pass while the
                           // movie is still loading, and a pause before it moves would prove
                           // nothing.
                           if (st->phase == 0 && since > 1000 && movieTime() > 0.2) {
                               st->player->Pause();
                               st->phase = 1;
                               st->phaseAt = emscripten_get_now();
                           } else if (st->phase == 1 && since > 700) {
                               // The reference position is taken 700 ms after Pause, so that a
                               // pause which takes effect a little late is not counted as
                               // movement.
                               st->paused = movieTime();
                               st->phase = 2;
                               st->phaseAt = emscripten_get_now();
                           } else if (st->phase == 2 && since > 700) {
                               // Read before Play is called again, or the restarted movie could
                               // already have moved.
                               double still = movieTime();
                               st->player->Play();
                               Expect(still - st->paused < 0.05,
                                      "player: paused at " + std::to_string(st->paused) +
                                          " s, still at " + std::to_string(still) + " s");
                               // From here on this is the starting point for the last phase.
                               st->paused = still;
                               st->phase = 3;
                               st->phaseAt = emscripten_get_now();
                           } else if (st->phase == 3 && since > 700) {
                               // With 1.02 s at the restart and 1.70 s now, the movie has moved
                               // 0.68 s and passes; more than 0.3 s is enough, which allows for a
                               // slow restart.
                               double now = movieTime();
                               Expect(now - st->paused > 0.3,
                                      "player: played on to " + std::to_string(now) + " s");
                               st->player->Stop();
                               return true;
                           }
                           // No phase is due yet. The four waits add up to at least 3.1 seconds,
                           // well within the step's limit.
                           return false;
                       }});
}

// ---- Paste from the page, URL opener ----

void AddPageSteps() {
    // Both relays write into this one list with a prefix each, so the check sees the order as well
    // as the texts.
    auto pasted = std::make_shared<std::vector<std::string>>();
    g_steps.push_back({"clipboard: the page's paste reaches the relay",
                       [pasted] {
                           Clipboard::SetRelay([pasted](const std::string& text) {
                               pasted->push_back("text:" + text);
                               return true;
                           });
                           Clipboard::SetErrorRelay([pasted](const std::string& error) {
                               pasted->push_back("error:" + error);
                               return true;
                           });
                           // Calls the two functions that the module offers to the page directly,
                           // so no real paste or permission is needed. The accented letter shows
                           // whether the text survives the passage as UTF-8.
                           EM_ASM({
                               Module.vantorClipboardReceived("héllo");
                               Module.vantorClipboardErrorReceived("denied");
                           });
                           Clipboard::SetText("copied");
                       },
                       [pasted] {
                           // There is no waiting: the relays must have been called by the first
                           // poll, in the same frame as start.
                           Expect(
                               pasted->size() == 2 && (*pasted)[0] == "text:héllo" &&
                                   (*pasted)[1] == "error:denied" && Clipboard::Text() == "copied",
                               "clipboard: paste and its error reach the relays; a copy is kept");
                           // The relays hold on to the list, and would go on recording later
                           // pastes if they were left in place.
                           Clipboard::SetRelay({});
                           Clipboard::SetErrorRelay({});
                           return true;
                       }});
    g_steps.push_back({"open url",
                       [] {
                           Expect(!Desktop::OpenUrl("javascript:alert(1)"),
                                  "open url: a javascript: address is refused");
                           Expect(Desktop::OpenUrl(Origin() + "/opened"),
                                  "open url: an https address opens");
                       },
                       [] { return true; }});
}

// Runs the steps strictly one after another: it advances the engine, starts the current step if it
// is new, then polls it. A step that is done at once takes a single frame.
void Frame() {
    // Reached in the frame after the last step. The loop is cancelled first, so the page gets its
    // finish call, with the number of failures, once.
    if (g_current >= g_steps.size()) {
        emscripten_cancel_main_loop();
        EM_ASM({ window.vantorCheck.finish($0); }, g_failures);
        return;
    }
    // The engine is told that 1/60 s has passed whatever the real interval was, while the time
    // limit below goes by the real clock. Running it first lets the poll see what this frame has
    // delivered.
    g_engine->Step(1.0f / 60);
    Step& step = g_steps[g_current];
    double now = emscripten_get_now() / 1000;
    if (!g_started) {
        g_started = true;
        g_startedAt = now;
        step.start();
    }
    bool finished = step.done();
    // Tested after the poll, so a step that finishes in the very frame its limit runs out still
    // counts as finished.
    if (!finished && now - g_startedAt > step.limitSeconds) {
        Expect(false,
               step.name + ": no outcome within " + std::to_string(int(step.limitSeconds)) + " s");
        // A step without an outcome costs one failure and the run goes on with the next.
        finished = true;
    }
    if (finished) {
        ++g_current;
        g_started = false;
    }
}

}  // namespace

// Builds the whole list before the loop starts. The store steps come first, and after the reload
// they are the only ones.
int main() {
    g_engine = std::make_unique<Engine>();
    int phase = Phase();
    AddStoreSteps(phase);
    if (phase == 1) {
        AddHttpSteps();
        AddMovieSteps();
        AddPlayerSteps();
        AddPauseStep();
        AddPageSteps();
        AddSoundSteps();
    }
    // ?only=movie,http runs the steps whose names start so (and the data folder's), when hunting a
    // fault.
    char* only = (char*)EM_ASM_INT({
        var text = new URLSearchParams(location.search).get("only") || "";
        var size = lengthBytesUTF8(text) + 1;
        var ptr = _malloc(size);
        stringToUTF8(text, ptr, size);
        return ptr;
    });
    std::vector<std::string> prefixes;
    // The stream has its own copy of the text, which is why the script's buffer can be freed
    // below.
    std::istringstream list(only);
    // "movie,http" becomes two prefixes. With no ?only= the list stays empty and no step is
    // removed.
    for (std::string p; std::getline(list, p, ',');) prefixes.push_back(p);
    std::free(only);
    if (!prefixes.empty())
        std::erase_if(g_steps, [&](const Step& s) {
            if (s.name.rfind("store", 0) == 0) return false;
            for (auto& p : prefixes)
                if (s.name.rfind(p, 0) == 0) return false;
            // True means remove: the step matched none of the prefixes.
            return true;
        });
    // A rate of 0 ties Frame to the browser's animation frames. With false the call returns at
    // once, so main ends before the first step runs, and everything the steps need has to be
    // global or held by the steps.
    emscripten_set_main_loop(Frame, 0, false);
    return 0;
}
