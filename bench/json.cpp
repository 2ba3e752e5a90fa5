// Writing and reading a player record in the records' JSON form, ours against nlohmann/json
// producing and consuming the same bytes, and our reader against simdjson's own parse and walk of
// those bytes, in the same run.
#include "webservice/models/Json.h"

#include <simdjson.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "BenchSupport.h"
#include "engine/json/JsonWriter.h"
#include "engine/store/Settings.h"

using namespace Webservice::Models;
using namespace engine;
using Enumerations::Event;
using Enumerations::SpaceObjectType;
using Vantor::PlayerModel;

namespace {

// PlayerId, GameStartTime and TempPassword are not set here and keep what the constructor gives
// them. Both writers still emit them, so they take part in the byte comparison in main.
PlayerModel SamplePlayer() {
    PlayerModel p("CommanderZorbit");
    p.Version = "2.4.1";
    p.LastActionTime =
        engine::DateTime(2026, 12, 22, 21, 14, 3, 4'560'000, engine::DateTimeKind::Utc);
    p.CurrentEvent = Event::SolarSystem;
    p.DialogLocation = 12;
    p.Credits = 1'250'000;
    p.RnD = 4200;
    p.Reputation = 77;
    p.Experience = 93'410;
    p.SessionToken = "7c1d0f3e9a8b4c6d2e5f1a0b3c4d5e6f7a8b9c0d1e2f3a4b";
    // 86 characters and two padding signs make 88, the length of 64 bytes in Base64: 21 groups of
    // three bytes and one byte left over, hence the double padding.
    p.Password = std::string(86, 'Q') + "==";
    p.RegisteredTo = "commander.zorbit@example.org";
    p.PreviousEvents = {Event::PlayerNameSelect, Event::PasswordSelect, Event::Launch};
    p.UnlockedObjects = {SpaceObjectType::Falcon9,     SpaceObjectType::ISS,
                         SpaceObjectType::Astronaut,   SpaceObjectType::Gold,
                         SpaceObjectType::Dragon,      SpaceObjectType::SaturnV,
                         SpaceObjectType::LunarLander, SpaceObjectType::Zenit};
    return p;
}

// Both annotations are built once, before main runs, so NlohmannWrite spends no measured time on
// putting type names together.
const std::string kEventList =
    JsonWriter::TypeAnnotation(JsonWriter::ListTypeName("Enumerations+Event"));
const std::string kKindList =
    JsonWriter::TypeAnnotation(JsonWriter::ListTypeName("Enumerations+SpaceObjectType"));

// The same record through nlohmann's ordered DOM, formatting GUIDs and date-times as text first.
std::string NlohmannWrite(const PlayerModel& p) {
    // ordered_json keeps members in the order they are assigned, where plain json would sort them
    // by key. The assignments below must therefore follow the order in which ToJson writes the
    // members, or the comparison in main fails.
    nlohmann::ordered_json j;
    j["$type"] = JsonWriter::TypeAnnotation("Vantor.PlayerModel");
    j["PlayerId"] = p.PlayerId.ToString();
    j["PlayerName"] = p.PlayerName;
    j["Version"] = p.Version;
    j["LastActionTime"] = p.LastActionTime.ToIsoString();
    j["CurrentEvent"] = std::string(Enumerations::NameOf(p.CurrentEvent));
    j["DialogLocation"] = p.DialogLocation;
    // A missing time is written as null rather than left out. Both branches are wrapped in
    // ordered_json because a conditional expression needs one common type.
    j["GameStartTime"] = p.GameStartTime ? nlohmann::ordered_json(p.GameStartTime->ToIsoString())
                                         : nlohmann::ordered_json(nullptr);
    j["Credits"] = p.Credits;
    j["RnD"] = p.RnD;
    j["Reputation"] = p.Reputation;
    j["Experience"] = p.Experience;
    j["SessionToken"] = p.SessionToken;
    j["Password"] = p.Password;
    j["TempPassword"] = p.TempPassword;
    j["RegisteredTo"] = p.RegisteredTo;
    // A list is an object with its type first and its elements under "$values". Setting an
    // explicit array matters for an empty list, which would otherwise come out as null instead of
    // [].
    auto list = [](const std::string& type, const auto& values) {
        nlohmann::ordered_json l;
        l["$type"] = type;
        l["$values"] = nlohmann::ordered_json::array();
        for (auto v : values) l["$values"].push_back(std::string(Enumerations::NameOf(v)));
        return l;
    };
    j["PreviousEvents"] = list(kEventList, p.PreviousEvents);
    j["UnlockedObjects"] = list(kKindList, p.UnlockedObjects);
    // Without an indent argument dump() adds no whitespace between tokens, which the byte-for-byte
    // comparison with our writer relies on.
    return j.dump();
}

// Takes an enumeration value either by name or by number. A string is looked up by Parse through a
// reference, without a copy; a number is read as 32 bits and cast as it stands. A null, an array
// or an object makes get throw.
template <class E>
E NlohmannEnum(const nlohmann::json& v) {
    if (v.is_string()) return Enumerations::Parse<E>(v.get_ref<const std::string&>());
    return static_cast<E>(v.get<std::int32_t>());
}

// Accepts the wrapped form that NlohmannWrite produces as well as a bare array. An object without
// "$values" makes at() throw.
template <class E>
std::vector<E> NlohmannList(const nlohmann::json& v) {
    std::vector<E> out;
    // Both branches are lvalues of the same const type, so the reference binds to the existing
    // array and nothing is copied.
    const nlohmann::json& a = v.is_object() ? v.at("$values") : v;
    for (const auto& item : a) out.push_back(NlohmannEnum<E>(item));
    return out;
}

// The same reading rules through nlohmann's DOM.
PlayerModel NlohmannRead(const std::string& text) {
    // The whole tree is built before a field is read, and malformed text throws here. This is the
    // sorting json type, so the loop meets the keys in alphabetical order; that is harmless, as no
    // branch depends on another.
    nlohmann::json j = nlohmann::json::parse(text);
    PlayerModel p;
    // The loop is driven by the members present in the text. A field that the text lacks keeps its
    // constructed value, and a key without a branch is skipped: "$type" fails all 17 comparisons
    // and changes nothing.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const nlohmann::json& v = it.value();
        if (k == "PlayerId")
            p.PlayerId = engine::Guid::Parse(v.get_ref<const std::string&>());
        else if (k == "PlayerName")
            p.PlayerName = v.get<std::string>();
        else if (k == "Version")
            p.Version = v.get<std::string>();
        else if (k == "LastActionTime")
            p.LastActionTime = engine::DateTime::ParseIso(v.get_ref<const std::string&>());
        else if (k == "CurrentEvent")
            p.CurrentEvent = NlohmannEnum<Event>(v);
        else if (k == "DialogLocation")
            p.DialogLocation = v.get<std::int32_t>();
        else if (k == "GameStartTime") {
            // Null clears the optional time, the counterpart of the null that NlohmannWrite emits
            // for a record without one.
            if (v.is_null())
                p.GameStartTime.reset();
            else
                p.GameStartTime = engine::DateTime::ParseIso(v.get_ref<const std::string&>());
        } else if (k == "Credits")
            p.Credits = v.get<std::int64_t>();
        else if (k == "RnD")
            p.RnD = v.get<std::int64_t>();
        else if (k == "Reputation")
            p.Reputation = v.get<std::int64_t>();
        else if (k == "Experience")
            p.Experience = v.get<std::int64_t>();
        else if (k == "SessionToken")
            p.SessionToken = v.get<std::string>();
        else if (k == "Password")
            p.Password = v.get<std::string>();
        else if (k == "TempPassword")
            p.TempPassword = v.get<std::string>();
        else if (k == "RegisteredTo")
            p.RegisteredTo = v.get<std::string>();
        else if (k == "PreviousEvents")
            p.PreviousEvents = NlohmannList<Event>(v);
        else if (k == "UnlockedObjects")
            p.UnlockedObjects = NlohmannList<SpaceObjectType>(v);
    }
    return p;
}

// Built on the first call, which main makes only after installing its settings; an object at
// namespace scope would be constructed before main. The checks and the benchmarks all share this
// one record.
const PlayerModel& Sample() {
    static const PlayerModel p = SamplePlayer();
    return p;
}
// Our writer produces the text once, and the readers, the walk and the plain copy all use these
// same bytes.
const std::string& SampleText() {
    static const std::string text = ToJson(Sample());
    return text;
}

// Each pass covers building the string and freeing it again. DoNotOptimize keeps the compiler from
// dropping a result that nothing else uses.
void BM_OursWrite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ToJson(Sample()));
}
void BM_NlohmannWrite(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NlohmannWrite(Sample()));
}
// The lower bound for a writer: one string of the same length made and filled from finished bytes.
// main divides our writing time by it.
void BM_CopyBytes(benchmark::State& state) {
    const std::string& text = SampleText();
    for (auto _ : state) {
        std::string copy(text);
        benchmark::DoNotOptimize(copy.data());
    }
}
// main has already built the text for its checks, so inside the loop SampleText() only costs the
// test that its static is initialised.
void BM_OursRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(FromJson<PlayerModel>(SampleText()));
}
void BM_NlohmannRead(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NlohmannRead(SampleText()));
}
// The ceiling for our reader, which parses with simdjson: a reused parser and a walk that touches
// every value once.
std::size_t Walk(simdjson::dom::element e) {
    using T = simdjson::dom::element_type;
    // The sum depends on each key's length and each value, so the reads cannot be optimised away.
    // An object holding only "RnD": 4200 gives 3 + 4200 = 4203. The total has no other meaning,
    // and unsigned wrap-around does no harm.
    switch (e.type()) {
        case T::OBJECT: {
            std::size_t n = 0;
            for (auto field : simdjson::dom::object(e)) n += field.key.size() + Walk(field.value);
            return n;
        }
        case T::ARRAY: {
            std::size_t n = 0;
            for (auto item : simdjson::dom::array(e)) n += Walk(item);
            return n;
        }
        case T::STRING:
            // Only the length is added: the parser has already unescaped the string into its own
            // buffer, and the view copies nothing.
            return std::string_view(e).size();
        case T::INT64:
            return std::size_t(int64_t(e));
        case T::UINT64:
            return std::size_t(uint64_t(e));
        case T::DOUBLE:
            return std::size_t(double(e));
        case T::BOOL:
            return bool(e);
        case T::NULL_VALUE:
            return 1;
    }
    return 0;
}
// The parser lives outside the loop so that its buffers are reused from pass to pass. The root
// element points into those buffers, so it has to be walked before the next parse overwrites them.
void BM_SimdjsonWalk(benchmark::State& state) {
    simdjson::dom::parser parser;
    const std::string& text = SampleText();
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text).get(root)) state.SkipWithError("simdjson failed");
        benchmark::DoNotOptimize(Walk(root));
    }
}
// What both readers pay before reading a member: the record's default constructor.
void BM_NewPlayerModel(benchmark::State& state) {
    // This time enters none of the figures main prints; it is there to read beside the two
    // readers' times.
    for (auto _ : state) benchmark::DoNotOptimize(PlayerModel());
}
// The function names registered here are the keys by which main asks for its results, so renaming
// a benchmark means changing the list there too.
BENCHMARK(BM_OursWrite)->Repetitions(9);
BENCHMARK(BM_NlohmannWrite)->Repetitions(9);
BENCHMARK(BM_CopyBytes)->Repetitions(9);
BENCHMARK(BM_OursRead)->Repetitions(9);
BENCHMARK(BM_NlohmannRead)->Repetitions(9);
BENCHMARK(BM_SimdjsonWalk)->Repetitions(9);
BENCHMARK(BM_NewPlayerModel)->Repetitions(9);

}  // namespace

int main(int argc, char** argv) {
    // The settings have to be in place before the first call of Sample(), which constructs the
    // record and keeps it for the rest of the run.
    engine::SettingsValues settings = engine::Settings::Defaults();
    settings.DefaultPasswordDigest = std::string(86, 'A') + "==";
    engine::Settings::Set(settings);

    // Both sides must speak the same bytes, or the comparison means nothing.
    if (NlohmannWrite(Sample()) != SampleText()) {
        std::fprintf(stderr, "nlohmann output differs:\n%s\n%s\n", NlohmannWrite(Sample()).c_str(),
                     SampleText().c_str());
        return 1;
    }
    // Records are compared through their text, which covers every written field at once. A reader
    // that lost Credits, for example, would give back the constructor's value in place of 1250000.
    if (ToJson(NlohmannRead(SampleText())) != SampleText() ||
        ToJson(FromJson<PlayerModel>(SampleText())) != SampleText()) {
        std::fprintf(stderr, "a reader does not give back the record\n");
        return 1;
    }

    // Repetitions of all cases take turns; each keeps its fastest, in nanoseconds of CPU time.
    using bench_support::PrintFigure;
    auto best = bench_support::RunAndTakeBest(
        argc, argv, "json", bench_support::BestOfRepetitions::Clock::Cpu,
        {"BM_OursWrite", "BM_NlohmannWrite", "BM_OursRead", "BM_NlohmannRead", "BM_CopyBytes",
         "BM_SimdjsonWalk"});
    if (!best) return 1;
    // The names are bound by position, so they must follow the order of the list above: copying is
    // fifth there and simdjson's walk sixth.
    auto [oursWrite, theirsWrite, oursRead, theirsRead, copy, simd] = *best;
    // Their time stands over ours, so larger is better: 3 means that ours needs a third of
    // nlohmann's time.
    PrintFigure("json-write-ratio", theirsWrite / oursWrite, 2, "ratio", ">= 3");
    PrintFigure("json-read-ratio", theirsRead / oursRead, 2, "ratio", ">= 3");
    PrintFigure("json-write-ns", oursWrite, 0, "ns", "<= 2000");
    PrintFigure("json-read-ns", oursRead, 0, "ns", "<= 4000");
    // Writing against copying the same bytes: what the formatting itself costs.
    PrintFigure("json-write-copy-ratio", oursWrite / copy, 1, "ratio", "<= 20");
    // Here our time is on top, so smaller is better: 1.8 allows our reader 80 percent more than
    // the bare parse and walk. The record's size goes with the target because the times depend on
    // it.
    PrintFigure("json-read-over-simdjson", oursRead / simd, 2, "ratio",
                ("<= 1.8; " + std::to_string(SampleText().size()) + " bytes").c_str());
    return 0;
}
