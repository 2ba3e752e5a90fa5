// The scripted front end: the scenario format and its errors, and the whole account flow played
// headless by the client against the embedded service, with its screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Files.h"
#include "Harness.h"
#include "Program.h"
#include "apps/RealInput.h"
#include "apps/Scenario.h"
#include "engine/image/Image.h"

namespace {

using testing_support::RunProgram;

// The text has 13 lines and yields 11 steps: the comment and the blank line produce none, yet both
// count towards the line numbers. The checks below go through the steps in file order.
TEST(Scenario, StepsAreReadWithTheirArguments) {
    auto steps = apps::ParseScenario(
        "# a comment\n"
        "\n"
        "click LoginMenu/RocketButton\n"
        "type  two spaces kept, señor \n"
        "key Tab Return\n"
        "wait 12 frames\n"
        "wait 0.5 s\n"
        "wait scene Arena\n"
        "wait text Warning Incorrect player name or password\n"
        "wait shown SkipButton\n"
        "wait quit\n"
        "screenshot shots/login.png\n"
        "timeout 5\n");
    ASSERT_EQ(steps.size(), 11u);
    // The click is the first step but stands on the third line. A step remembers its place in the
    // file, not its index, because messages to the script's writer quote it.
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[0].words, std::vector<std::string>{"LoginMenu/RocketButton"});
    // Just one space is taken as the separator after the word; the second leading space and the
    // trailing one belong to the text, so a script can type either.
    EXPECT_EQ(steps[1].rest, " two spaces kept, señor ");
    EXPECT_EQ(steps[2].words, (std::vector<std::string>{"Tab", "Return"}));
    // A timed wait keeps its unit in `what` and its amount in `number`; other waits keep their
    // kind in `what`, as `shown` and `quit` do further down.
    EXPECT_EQ(steps[3].what, "frames");
    EXPECT_EQ(steps[3].number, 12);
    EXPECT_EQ(steps[4].what, "s");
    EXPECT_EQ(steps[4].number, 0.5);
    EXPECT_EQ(steps[5].words, std::vector<std::string>{"Arena"});
    EXPECT_EQ(steps[6].words, std::vector<std::string>{"Warning"});
    // This step is split once, after the object's name, so the expected text may hold spaces of
    // its own.
    EXPECT_EQ(steps[6].rest, "Incorrect player name or password");
    EXPECT_EQ(steps[7].what, "shown");
    EXPECT_EQ(steps[8].what, "quit");
    EXPECT_EQ(steps[9].words, std::vector<std::string>{"shots/login.png"});
    EXPECT_EQ(steps[10].number, 5);
}

// First the parsing, then the translation. The parser leaves drag points as written words;
// XdoToolWords is handed positions already worked out in pixels, so it can be checked here without
// a window or an X server.
TEST(Scenario, RealInputStepsBecomeXdoToolCommandsOnTheWindow) {
    auto steps = apps::ParseScenario(
        "x type  Ann Lee \n"
        "x drag Name@0.9,0.5 Name@0,0.5\n"
        "x key ctrl+a shift+Tab\n");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].what, "type");
    EXPECT_EQ(steps[0].rest, " Ann Lee ") << "the text as written";
    EXPECT_EQ(steps[1].words, (std::vector<std::string>{"Name@0.9,0.5", "Name@0,0.5"}));
    EXPECT_EQ(steps[2].words, (std::vector<std::string>{"ctrl+a", "shift+Tab"}));
    using W = std::vector<std::string>;
    // Positions are rounded to the nearest pixel rather than cut off: 10.4 becomes 10 and 20.6
    // becomes 21. `--sync` makes xdotool wait for the pointer to arrive before the click that
    // follows in the same command.
    EXPECT_EQ(apps::XdoToolWords("42", "click", {{10.4f, 20.6f}}, {}, ""),
              (W{"xdotool", "mousemove", "--sync", "--window", "42", "10", "21", "click", "1"}));
    EXPECT_EQ(apps::XdoToolWords("42", "type", {}, {}, "-pw"),
              (W{"xdotool", "type", "--delay", "30", "--", "-pw"}))
        << "a text that looks like an option is still typed";
    // A drag has to be one press held across the whole movement. A second mousedown would make two
    // gestures of it, and a command that did not end in `mouseup 1` would leave the button down
    // for the steps after it.
    auto drag = apps::XdoToolWords("42", "drag", {{0, 0}, {40, 0}}, {}, "");
    EXPECT_EQ(std::count(drag.begin(), drag.end(), "mousedown"), 1);
    EXPECT_EQ(drag.back(), "1");
    EXPECT_EQ(drag[drag.size() - 2], "mouseup");
    // The parser already turns away `x jump` with a ScenarioError; a direct caller with an unknown
    // action gets this other exception type.
    EXPECT_THROW(apps::XdoToolWords("42", "jump", {}, {}, ""), std::invalid_argument);
}

TEST(Scenario, AMistakeNamesItsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"jump Rocket", "line 1: unknown step 'jump'"},
        {"wait\n", "line 1: expected 'wait N frames|s'"},
        {"\nwait 3 hours", "line 2: expected 'wait N frames|s'"},
        {"wait -1 frames", "line 1: '-1' is not a whole number from 0 to 1000000000"},
        // Every number finite and in range: none of these may end at once or never.
        {"wait nan s", "line 1: 'nan' is not a number from 0 to 1000000"},
        {"wait inf s", "line 1: 'inf' is not a number from 0 to 1000000"},
        {"\n\ntimeout nan", "line 3: 'nan' is not a number from 0 to 1000000"},
        {"timeout -inf", "line 1: '-inf' is not a number from 0 to 1000000"},
        {"wait 1e7 s", "line 1: '1e7' is not a number from 0 to 1000000"},
        {"wait 4294967296 frames",
         "line 1: '4294967296' is not a whole number from 0 to 1000000000"},
        {"wait 1e300 frames", "line 1: '1e300' is not a whole number from 0 to 1000000000"},
        {"wait 2.5 frames", "line 1: '2.5' is not a whole number from 0 to 1000000000"},
        {"key Tab Sideways", "line 1: unknown key 'Sideways'"},
        {"click", "line 1: expected 'click|hover NAME'"},
        {"click Two Names", "line 1: expected 'click|hover NAME'"},
        {"wait text", "line 1: expected 'wait text NAME TEXT'"},
        {"screenshot", "line 1: expected 'screenshot FILE'"},
        {"quit now", "line 1: expected 'quit'"},
        {"x jump Rocket", "line 1: unknown real input 'x jump'"},
        {"x drag Rocket", "line 1: expected 'x drag POINT POINT'"},
        {"x click Rocket@0.5", "line 1: 'Rocket@0.5' is no NAME or NAME@FX,FY"},
        {"x click Rocket@0.5,2", "line 1: 'Rocket@0.5,2' is no NAME or NAME@FX,FY"},
        {"x key", "line 1: expected 'x key|keydown|keyup KEY [KEY...]'"},
        {"wait focus", "line 1: expected 'wait focus|clickable NAME'"},
    };
    for (const auto& c : cases) {
        try {
            apps::ParseScenario(c.text);
            // This records a failure without leaving the loop, so one text accepted by mistake
            // does not hide the results of the others.
            ADD_FAILURE() << c.text << ": no error";
        } catch (const apps::ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// A huge bad word is quoted by a short prefix only, whichever step holds it.
TEST(Scenario, AMessageQuotesAShortPrefixOfABadWord) {
    // The word is 1048576 characters long, or 1048577 with the `x` that the timeout case appends.
    // The search below stops at the digits 104857, which both lengths share, so one check serves
    // all four texts.
    const std::string huge(1 << 20, '9');
    for (const std::string& text :
         {"wait " + huge + " s", "timeout " + huge + "x", "key " + huge, huge + " Rocket"}) {
        try {
            apps::ParseScenario(text);
            ADD_FAILURE() << "no error";
        } catch (const apps::ScenarioError& e) {
            std::string what = e.what();
            // The limit covers the message as a whole: 64 quoted characters, the length and the
            // wording have to fit, however long the word was.
            EXPECT_LT(what.size(), 200u);
            EXPECT_NE(what.find("'" + std::string(64, '9') + "...' (104857"), std::string::npos)
                << what;
        }
    }
}

// A picture that does not decode comes back as a default Image, leaving the caller's size checks
// to report it under the screenshot's name instead of a throw on the empty optional.
engine::Image ReadPng(const std::filesystem::path& file) {
    auto bytes = testing_support::ReadBytes(file);
    return engine::DecodePng(engine::Bytes(bytes.begin(), bytes.end())).value_or(engine::Image{});
}

// The whole account flow as a new player goes through it (tests/apps/scenarios): intro movie,
// registration, arena, high scores, change of account, login, quit.
TEST(Scenario, TheAccountFlowPlaysHeadlessAgainstTheEmbeddedService) {
    testing_support::TempDir dir;
    // With nullopt for the service address the client has none to connect to and runs its embedded
    // service, which the check for "Embedded service stopped." confirms. Data goes into a
    // subfolder, so the screenshots beside it don't mix with the player's files.
    auto run = RunProgram(VANTOR_CLIENT_EXE,
                          {"--data-dir", (dir.Path() / "data").string(), "--headless", "--script",
                           std::string(VANTOR_TESTS_DIR) + "/apps/scenarios/account-flow.txt",
                           "--screenshots", dir.Path().string(), "--seconds", "240"},
                          {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}}, 300);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    // The count belongs to account-flow.txt and to the four names below; a screenshot added to the
    // script changes this text as well.
    EXPECT_NE(run.Out.find("Scenario finished: 4 screenshots."), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Embedded service stopped."), std::string::npos) << run.Out;
    for (const char* shot : {"login.png", "new-player.png", "arena.png", "high-scores.png"}) {
        auto picture = ReadPng(dir.Path() / shot);
        EXPECT_EQ(picture.width, 1280) << shot;
        EXPECT_EQ(picture.height, 720) << shot;
    }
}

// The hangar across two runs of the program on one data folder: three objects of different groups
// added, filtered, one inspected; then after a restart and a login they are all there, and the
// one removed is gone from the player's folder.
TEST(Scenario, TheHangarKeepsItsObjectsAcrossARestart) {
    testing_support::TempDir dir;
    // Both runs go through this lambda and so share one data folder. The processes have nothing
    // else in common here, so what the second one finds must have been written to disk by the
    // first.
    auto play = [&](const char* script) {
        return RunProgram(VANTOR_CLIENT_EXE,
                          {"--data-dir", (dir.Path() / "data").string(), "--headless", "--script",
                           std::string(VANTOR_TESTS_DIR) + "/apps/scenarios/" + script,
                           "--screenshots", dir.Path().string(), "--seconds", "240"},
                          {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}}, 300);
    };
    // Counts whatever in Hal's folder is neither one of the two named .dat files nor a .tmp file.
    // Another kind of file stored there would raise both counts below. The iterator throws if the
    // folder does not exist, so a run that never made the player fails here too.
    auto objectFiles = [&] {
        int n = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.Path() / "data" / "Hal"))
            if (e.path().filename() != "SpaceObjects.dat" &&
                e.path().filename() != "SpaceObjectKinds.dat" && e.path().extension() != ".tmp")
                ++n;
        return n;
    };
    auto run = play("hangar-first-run.txt");
    // The second run logs in to what the first one left, so going on after a failure here would
    // only add misleading errors.
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    EXPECT_EQ(objectFiles(), 3);
    auto picture = ReadPng(dir.Path() / "hangar.png");
    EXPECT_EQ(picture.width, 1280);

    run = play("hangar-second-run.txt");
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    // Three objects less the one removed. Only the number is checked, not which object went.
    EXPECT_EQ(objectFiles(), 2);
}

// Two exit codes are told apart: 1 for a scenario that began and failed at a step, 2 for one that
// could not be read or parsed. Scripts that start the client can rely on the difference.
TEST(Scenario, AStepThatCantBeDoneFailsTheRunWithItsLine) {
    testing_support::TempDir dir;
    auto script = dir.Path() / "broken.txt";
    testing_support::WriteBytes(script, "wait shown RocketButton\nclick NoSuchButton\n");
    auto run = RunProgram(VANTOR_CLIENT_EXE,
                          {"--data-dir", (dir.Path() / "data").string(), "--headless",
                           "--skip-intro", "--script", script.string()},
                          {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}});
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("failed at line 2 (click): no object 'NoSuchButton' is shown"),
              std::string::npos)
        << run.Err;

    // The timeout bounds a timed wait too.
    testing_support::WriteBytes(script, "timeout 1\nwait 600 s\n");
    run = RunProgram(VANTOR_CLIENT_EXE,
                     {"--data-dir", (dir.Path() / "data").string(), "--headless", "--skip-intro",
                      "--script", script.string()},
                     {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}}, 60);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("failed at line 2 (wait): waited 1 s, the timeout, of 600 s"),
              std::string::npos)
        << run.Err;

    // A folder is no scenario, as a missing file is none.
    for (auto named : {dir.Path(), dir.Path() / "missing.txt"}) {
        // On Linux a directory can be opened for reading and fails only when it is read, so it
        // takes another path than the missing file; both have to end in the same message.
        run = RunProgram(VANTOR_CLIENT_EXE,
                         {"--data-dir", (dir.Path() / "data").string(), "--headless", "--script",
                          named.string()},
                         {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}});
        EXPECT_EQ(run.ExitCode, 2) << named << run.Out << run.Err;
        EXPECT_NE(run.Err.find("can't read the scenario " + named.string()), std::string::npos)
            << run.Err;
    }

    testing_support::WriteBytes(script, "wait 2 hours\n");
    run = RunProgram(
        VANTOR_CLIENT_EXE,
        {"--data-dir", (dir.Path() / "data").string(), "--headless", "--script", script.string()},
        {{"VANTOR_SERVICE_URL", std::nullopt}, {"VANTOR_LOG_QUIET", "1"}});
    // A mistake in the text counts with the unreadable files, not with failed steps: the code is
    // 2, and the message gives the parser's words with their line.
    EXPECT_EQ(run.ExitCode, 2) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("line 1: expected 'wait N frames|s'"), std::string::npos) << run.Err;
}

}  // namespace
