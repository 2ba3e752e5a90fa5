/*
 * Turns argv into a ClientCommandLine and holds the long help text shown below the options. The
 * options are bound to fields of `out` and of its PlayOptions, so one that isn't given leaves that
 * field's default alone. Registration comes first, then the shared options and the footer, and
 * only then does Parse read argv; the seed and the time limit are settled after it. A returned
 * status means the program ends with it, and an empty optional means `out` is ready to use.
 */
#include "apps/ClientCommandLine.h"

#include <CLI/CLI.hpp>

#include "apps/CommandLine.h"

namespace apps {

namespace {

// A raw string, so quotes and line breaks need no escapes. Its verbs, limits and option names
// repeat the code as plain text, so a change there has to be made here by hand too: the limits of
// a wait, 1000000000 frames and 1000000 seconds, are MAX_FRAMES and MAX_SECONDS in Scenario.cpp.
const char* const HELP_FOOTER = R"(Front ends:
  vantor                 a window on the login screen where there is a display (DISPLAY or
                         WAYLAND_DISPLAY); F11 toggles full screen, closing the window quits.
                         Without a display: a note on how to get a window, then a headless tour
                         of the account flow with a short report, in a throw-away data folder
                         unless --data-dir or VANTOR_DATA_DIR names one (it says what it keeps).
  vantor --headless      the same game drawn offscreen (1280 x 720, or --width and --height),
                         no display needed
  vantor [--headless] --script FILE
                         plays the scenario in FILE, in the window or headless

Scenario scripts (one step per line; blank lines and lines starting with # are skipped):
  click NAME             press and release the left button over the shown object NAME
                         (MENU/NAME: the object NAME below the shown object MENU)
  hover NAME             move the mouse over the shown object NAME
  type TEXT              type the rest of the line (UTF-8)
  key KEY [KEY...]       tap keys, one a frame: Tab, Return, Escape, Backspace, A, Alpha1, F11
  wait N frames          let N frames pass (a whole N up to 1000000000)
  wait N s               let N seconds pass (N up to 1000000)
  wait scene NAME        until NAME is the active scene (LoginScreen, PasswordSelect, Arena)
  wait text NAME TEXT    until the label or text input NAME shows TEXT (the rest of the line;
                         a password input shows dots)
  wait selection NAME TEXT  until the text input NAME has TEXT selected
  wait focus NAME        until the keyboard's focus is on NAME
  wait clickable NAME    until a click on NAME's middle lands on it (nothing covers it)
  wait shown NAME        until the object NAME is shown
  wait hidden NAME       until no object NAME is shown
  wait quit              until the game quits (the last step)
  screenshot FILE        write the frame as PNG (a relative FILE is in the --screenshots
                         folder, by default the current one)
  timeout SECONDS        how long each later wait, timed ones too, may take before the
                         scenario fails (default 30)
  quit                   end the run (the run also ends after the last step)
  Real input, in a window under X, through xdotool (POINT: NAME, or NAME@FX,FY for a point of
  its box by fractions of its width and height):
  x click|doubleclick|move POINT    x drag POINT POINT
  x key|keydown|keyup KEY [KEY...]  (xdotool's key names, e.g. ctrl+a, shift+Tab)
  x type TEXT            type the rest of the line as real keys
  x type-found FILE PATTERN  type the first group PATTERN matches in FILE (e.g. a mailbox)
  A step that can't be done fails the scenario: its line and why go to standard error.
  With --seed N the game's random numbers repeat from run to run, so a script can type the
  mini-game's answers.

Environment:
  VANTOR_DATA_DIR        one folder for the data, the preferences and the settings (as --data-dir)
  VANTOR_SERVICE_URL     web service address; unset and not in settings.toml: the client starts
                         the reference service on loopback
  VANTOR_CA_FILE         CA bundle to trust for HTTPS (default: the system's)
  VANTOR_FTP_SERVER, VANTOR_ADDRESS_ECHO_URL, VANTOR_GEOCODING_URL, VANTOR_STORE_PAGE_URL,
  VANTOR_DEFAULT_PASSWORD_DIGEST
                         the other settings, over the values in settings.toml
  VANTOR_SERVICE_EXE     the reference service to start (default: vantor-service beside vantor)
  VANTOR_CONTENT_DIR     the game data (default: the content folder installed with vantor)
  VANTOR_LOG_LEVEL       as --log-level
  VANTOR_LOG_QUIET=1     no log lines on standard error
  VANTOR_RANDOM_SEED     as --seed
  XDG_CONFIG_HOME, XDG_DATA_HOME, HOME
                         where the folders below are

Files:
  $XDG_CONFIG_HOME/vantor/settings.toml     service address and the other settings (a file with
                                            an error stops the client)
  $XDG_CONFIG_HOME/vantor/preferences.toml  the player's choices
  $XDG_DATA_HOME/vantor/                    player folders, installation.secret, and service/
                                            (the embedded service's database, certificates, log)
  Without XDG_CONFIG_HOME and XDG_DATA_HOME: ~/.config and ~/.local/share; with --data-dir or
  VANTOR_DATA_DIR, all of them in that folder.

Exit status: 0 the game was quit, the scenario or the tour finished; 1 the scenario failed, the
tour did not finish or nothing could be drawn; 2 a usage error or settings it can't run with.)";

}  // namespace

// CLI11 keeps references to the bound variables and writes them while Parse runs, so an option has
// to be registered before that call and its variable must live until the call returns. When a
// status comes back, the seed and play.seconds have not been copied, so `out` is not complete.
std::optional<int> ParseClientCommandLine(int argc, char** argv, ClientCommandLine& out) {
    CLI::App app{"Vantor client"};
    PlayOptions& play = out.play;
    app.add_option("--data-dir", out.dataDir,
                   "Keep the data, the preferences and the settings in this folder");
    app.add_option("--seconds", out.seconds,
                   "Stop after this many seconds of real time (the tour: 60 unless given)");
    app.add_flag("--headless", play.headless, "Draw offscreen; no window, no display needed");
    app.add_option("--script", play.script, "Play the scenario in this file (see below)");
    app.add_option("--screenshots", play.screenshots,
                   "The folder for a scenario's screenshots (default: the current folder)");
    app.add_option("--frames", play.frames, "Stop after this many frames");
    // Both ends of the range are allowed: 160 and 7680 pass, while 159 ends the parse with an
    // error that Parse turns into USAGE_ERROR.
    app.add_option("--width", play.width, "Width of the window or the offscreen frame (1280)")
        ->check(CLI::Range(160, 7680));
    app.add_option("--height", play.height, "Height of the window or the offscreen frame (720)")
        ->check(CLI::Range(90, 4320));
    app.add_flag("--skip-intro", play.skipIntro,
                 "Start at the login menu as if the intro movie had been seen");
    app.add_flag("--tour", out.tour, "The headless tour of the account flow, even with a display");
    // A local of its own, since out.seed has to tell no seed from a seed of 0.
    std::uint32_t seed = 0;
    // The environment variable is only a fallback: with VANTOR_RANDOM_SEED=5 and --seed 7 the seed
    // is 7.
    auto* seedOption =
        app.add_option("--seed", seed,
                       "Seed the game's random numbers (the mini-game's questions), so a run "
                       "repeats")
            ->envname("VANTOR_RANDOM_SEED");
    // The log level is set by a callback that runs inside Parse, so lines logged before then go by
    // the earlier threshold.
    AddCommonOptions(app, "vantor");
    app.footer(HELP_FOOTER);
    if (auto status = Parse(app, argc, argv)) return status;
    // count() includes a value taken from the environment, so either source sets the seed. With
    // neither, out.seed stays empty.
    if (seedOption->count() > 0) out.seed = seed;
    // Copied after Parse; any earlier, play.seconds would get the default of -1 whatever --seconds
    // says.
    play.seconds = out.seconds;
    return std::nullopt;
}

}  // namespace apps
