// The tossaro binary as tools and CI use it: flags, errors before the first frame, the
// trace, and determinism.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "app/command_line.hpp"
#include "support/content_fixture.hpp"
#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

using Result = testing_support::RunResult;
using testing_support::slurp;

// Starts the built binary with the given arguments and returns its exit code and output. Tests
// that use it put their input in a temporary folder and read the trace once the process has ended.
// Those that must change the environment call runCommand directly with an env prefix, while
// parsing, version text and content lookup are also tested by calling the functions in
// app/command_line.hpp.
Result run(const std::string& args) {
    return testing_support::runCommand(TOSSARO_BINARY, args);
}

// A click in screen pixels at the centre of a 540 x 960 view, then a drag in world units from
// (-3.7, -1.8) to (-2.3, -0.4) over frames 240 to 246. The release repeats the last move's
// position. A run has to go past frame 246 to include the whole throw.
const char* kThrow = R"([
 {"frame": 5, "type": "press", "x": 270, "y": 480},
 {"frame": 6, "type": "release", "x": 270, "y": 480},
 {"frame": 240, "type": "press", "wx": -3.7, "wy": -1.8},
 {"frame": 242, "type": "move", "wx": -3.0, "wy": -1.1},
 {"frame": 244, "type": "move", "wx": -2.3, "wy": -0.4},
 {"frame": 246, "type": "release", "wx": -2.3, "wy": -0.4}
])";

TEST(CommandLine, SameSceneInputAndSeedGiveTheSameTraceByteForByte) {
    testing_support::TempDir dir;
    std::string input = dir.write("throw.json", kThrow).string();
    std::string traces[2];
    for (int i = 0; i < 2; ++i) {
        // A data folder for each run, or the second could start from what the first one saved and
        // its trace would differ for that reason.
        std::string data = dir.str() + "/data" + std::to_string(i);
        std::string trace = dir.str() + "/trace" + std::to_string(i) + ".jsonl";
        // Frames, seed, language and input are all fixed; the runs differ in nothing but where
        // they write.
        Result r = run("--headless --scene level01 --frames 700 --seed 7 --lang en --data-dir " +
                       data + " --input " + input + " --trace " + trace);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        traces[i] = slurp(trace);
    }
    // Two empty traces would be equal as well, so the comparison counts for something only after
    // this.
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);

    // Every line is JSON with frame and kind; the last is the state, and this throw won.
    std::istringstream lines(traces[0]);
    std::string line, last;
    int n = 0;
    while (std::getline(lines, line)) {
        // parse throws on a malformed line, which GoogleTest reports as a failure of this test.
        auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j.contains("frame") && j.contains("kind")) << line;
        last = line;
        ++n;
    }
    auto state = nlohmann::json::parse(last);
    EXPECT_EQ(state["kind"], "state");
    // The state carries the number of frames run, not the index of the last one: 700 frames are
    // numbered 0 to 699.
    EXPECT_EQ(state["frame"], 700);
    EXPECT_EQ(state["scene"]["name"], "level01");
    EXPECT_EQ(state["GameManager"]["CountCheck"], 1);
    EXPECT_EQ(state["GameManager"]["checkCount"], 1);
    EXPECT_EQ(state["throwables"].size(), 2u);
    EXPECT_NE(traces[0].find("\"kind\":\"vibrate\""), std::string::npos);
}

TEST(CommandLine, BootSceneOpensTheFirstLevelAndWritesTheSwitches) {
    testing_support::TempDir dir;
    std::string trace = dir.str() + "/t.jsonl";
    // No --scene here, which is what makes the run begin at boot.
    Result r = run("--headless --frames 10 --data-dir " + dir.str() + "/data --trace " + trace);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string t = slurp(trace);
    // The whole record is pinned, frame included, because boot must be the very first scene. The
    // searches below start after the frame number, so they do not fix when in the 10 frames each
    // record appears.
    EXPECT_NE(t.find(R"({"frame":0,"kind":"scene","index":0,"name":"boot"})"), std::string::npos)
        << t;
    EXPECT_NE(t.find(R"("kind":"setting","key":"Vibrate","value":1)"), std::string::npos);
    EXPECT_NE(t.find(R"("kind":"setting","key":"Sound","value":1)"), std::string::npos);
    EXPECT_NE(t.find(R"("kind":"scene","index":1,"name":"level01")"), std::string::npos);
    EXPECT_NE(t.find(R"("kind":"analytics","name":"app_activated")"), std::string::npos);
}

TEST(CommandLine, ParsesEveryFlag) {
    std::string error;
    // The flags arrive as separate words without the program's name. The values all differ, so one
    // stored in the wrong field is noticed.
    auto o = tossaro::parseCommandLine(
        {"--headless", "--frames", "12",       "--scene",      "level02", "--input",
         "i.json",     "--trace",  "t.jsonl",  "--screenshot", "s.png",   "--data-dir",
         "d",          "--lang",   "zh-CN",    "--seed",       "42",      "--size",
         "720x1280",   "--ads",    "fill=0.5", "--content",    "c",       "--verbose",
         "--watch"},
        error);
    // The result is empty on an error, so this must be fatal before the fields are read through
    // it.
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 12);
    EXPECT_EQ(o->scene, "level02");
    EXPECT_EQ(o->inputFile, "i.json");
    EXPECT_EQ(o->traceFile, "t.jsonl");
    EXPECT_EQ(o->screenshotFile, "s.png");
    EXPECT_EQ(o->dataDir, "d");
    EXPECT_EQ(o->language, "zh-CN");
    EXPECT_EQ(o->seed, 42u);
    // A single --size value fills two fields, width first.
    EXPECT_EQ(o->width, 720);
    EXPECT_EQ(o->height, 1280);
    EXPECT_EQ(o->ads, "fill=0.5");
    EXPECT_EQ(o->contentDir, "c");
    EXPECT_TRUE(o->verbose);
    EXPECT_TRUE(o->watch);
    // Neither flag was given, so both must keep their default.
    EXPECT_FALSE(o->help);
    EXPECT_FALSE(o->version);
}

TEST(CommandLine, HelpNamesEveryFlagAndVersionPrintsTheVersion) {
    Result help = run("--help");
    EXPECT_EQ(help.exitCode, 0);
    // Looks for two spaces before the flag and one after, as in a column of options, so a flag
    // mentioned inside another one's description does not count.
    for (const char* flag : {"--headless", "--frames", "--scene", "--input", "--trace",
                             "--screenshot", "--data-dir", "--lang", "--seed", "--size", "--ads",
                             "--gallery", "--content", "--watch", "--verbose", "--version",
                             "--help"})
        EXPECT_NE(help.output.find(std::string("  ") + flag + " "), std::string::npos) << flag;

    Result version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    // Equality, so nothing but the version line may be printed.
    EXPECT_EQ(version.output, tossaro::versionText() + "\n");
    // Both sides above come from the same text, which would match even if it held no number.
    EXPECT_NE(version.output.find_first_of("0123456789"), std::string::npos) << version.output;
}

// Information lines (advert loads, animation events) belong to the trace; the terminal shows
// them only when asked.
TEST(CommandLine, TheTerminalShowsInformationOnlyWithVerbose) {
    testing_support::TempDir dir;
    std::string input = dir.write("throw.json", kThrow).string();
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "default");
        std::string trace = dir.str() + "/t.jsonl";
        Result r =
            run(std::string(verbose ? "--verbose " : "") +
                "--headless --scene level01 --frames 300 --input " + input + " --trace " + trace);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The line must be in the trace in both passes; the flag affects the terminal alone.
        EXPECT_NE(slurp(trace).find(R"("level":"info","text":"Interstitial ad loaded.")"),
                  std::string::npos);
        // Comparing the two booleans checks both directions: shown with --verbose and absent
        // without it.
        bool shown = r.output.find("[info] Interstitial ad loaded.") != std::string::npos;
        EXPECT_EQ(shown, verbose) << r.output;
        if (!verbose) {
            EXPECT_EQ(r.output, "") << "a quiet run prints nothing";
        }
    }
}

// The save lives in the user data folder (SDL's, under XDG_DATA_HOME); a headless run (a test,
// a tool) must leave it alone unless given --data-dir.
TEST(CommandLine, OnlyAWindowedRunUsesThePlayersSave) {
    testing_support::TempDir home;
    // Sets the variables for the child process alone. The trailing space is needed, as the
    // binary's path is appended directly.
    std::string env = "env HOME=" + home.str() + " XDG_DATA_HOME=" + home.str() + "/share ";
    Result headless = testing_support::runCommand(env + TOSSARO_BINARY, "--headless --frames 10");
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    // Has to be checked before the windowed run, which writes into this same home.
    EXPECT_TRUE(std::filesystem::is_empty(home.path())) << "a headless run wrote to the home";

    Result windowed = testing_support::runCommand(env + TOSSARO_BINARY, "--frames 10");
    ASSERT_EQ(windowed.exitCode, 0) << windowed.output;
    // The share part comes from XDG_DATA_HOME above, which shows that the save follows that
    // variable.
    EXPECT_TRUE(std::filesystem::exists(home.path() / "share/Tossaro/tossaro/tossaro.db"));
}

// Where there is no sound at all, the window opens silently: one information line for --verbose
// and nothing from the sound libraries on the terminal.
TEST(CommandLine, AWindowWithoutAnySoundDeviceStaysQuiet) {
    // Passing an error code keeps a missing /dev/dsp or /dev/snd from throwing. A folder that
    // cannot be opened gives an end iterator, and the loop is passed over.
    std::error_code ec;
    bool soundCard = std::filesystem::exists("/dev/dsp", ec);
    // ALSA names a card's playback and capture nodes like pcmC0D0p. Others, such as the timer, can
    // exist without a card and must not count as one.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        soundCard = soundCard || entry.path().filename().string().starts_with("pcmC");
    // Leaves the test here, since a machine with a card cannot show what happens without one.
    if (soundCard) GTEST_SKIP() << "this machine has a sound card";
    testing_support::TempDir dir;
    // No sound server either: an empty runtime folder, and no driver chosen for the game.
    std::string env =
        "env -u SDL_AUDIODRIVER -u PULSE_SERVER -u PIPEWIRE_REMOTE XDG_RUNTIME_DIR=" + dir.str() +
        " ";
    std::string args = "--frames 10 --data-dir " + dir.str() + "/data";
    Result quiet = testing_support::runCommand(env + TOSSARO_BINARY, args);
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.output, "");
    Result verbose = testing_support::runCommand(env + TOSSARO_BINARY, args + " --verbose");
    EXPECT_NE(verbose.output.find("[info] Audio: no sound card or sound server was found"),
              std::string::npos)
        << verbose.output;
    // The ALSA library can print errors of its own. They must stay off the terminal even when
    // information lines are asked for.
    EXPECT_EQ(verbose.output.find("ALSA"), std::string::npos) << verbose.output;
}

TEST(CommandLine, ContentComesFromTheContentFlag) {
    testing_support::ContentFixture content;
    // A scene with nothing but a camera, defined in the fixture's folder, so finding it proves
    // that the flag was followed.
    content.scene("only", R"({"objects": [{"name": "Main Camera", "tag": "MainCamera",
        "components": [{"type": "Camera", "orthographicSize": 5}]}]})");
    testing_support::TempDir dir;
    std::string trace = dir.str() + "/t.jsonl";
    Result r =
        run("--headless --frames 2 --content " + content.dir() + " --scene only --trace " + trace);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(slurp(trace).find(R"("kind":"scene","index":0,"name":"only")"), std::string::npos);
    // The game's own levels are not in that folder.
    r = run("--headless --frames 2 --content " + content.dir() + " --scene level01");
    EXPECT_NE(r.output.find("no scene named \"level01\""), std::string::npos) << r.output;

    // A folder without a scene list is named in the error; the exit code is an error, not a
    // signal.
    testing_support::TempDir empty;
    // The folder exists but has nothing in it, so what fails is the search for the scene list.
    r = run("--headless --content " + empty.str() + " --trace " + trace);
    EXPECT_EQ(r.exitCode, 2) << r.output;
    // The list of places ends after this one folder: once --content is given, no other place is
    // tried. The contentCandidates test below checks the same rule directly.
    EXPECT_NE(r.output.find("was not found; looked in:\n  " + empty.str() + "\n"),
              std::string::npos)
        << r.output;
}

// Escape asks whether to quit; the answer "yes" ends a headless run after that frame, just as it
// closes the window. The buttons are where the 540 x 960 screen shows them.
TEST(CommandLine, QuittingFromTheGameEndsTheRunAfterThatFrame) {
    // Pairs a button's position with the frame count its answer should lead to.
    struct Answer {
        const char* label;
        int x; // of the button pressed on frames 40-41
        int lastFrame;
    };
    // The buttons lie 95 pixels either side of the middle, 270 - 95 = 175 and 270 + 95 = 365. The
    // release is on frame 41, so "yes" ends the run with frames 0 to 41 done, which is 42; "no"
    // lets all 300 run.
    for (const Answer& a : {Answer{"yes", 175, 42}, Answer{"no", 365, 300}}) {
        SCOPED_TRACE(a.label);
        testing_support::TempDir dir;
        std::string x = std::to_string(a.x);
        // The same x goes into the press and the release, so both land on one button.
        std::string input = dir.write("quit.json", R"([
            {"frame": 30, "type": "key_down", "key": "Escape"},
            {"frame": 31, "type": "key_up", "key": "Escape"},
            {"frame": 40, "type": "press", "x": )" + x +
                                                       R"(, "y": 420},
            {"frame": 41, "type": "release", "x": )" + x +
                                                       R"(, "y": 420}])")
                                .string();
        std::string trace = dir.str() + "/t.jsonl";
        Result r =
            run("--headless --scene level01 --frames 300 --input " + input + " --trace " + trace);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::string t = slurp(trace);
        // The state is the last record, so the last place where a record starts is where it
        // begins. Parsing from there to the end of the text would fail if another record followed.
        size_t state = t.rfind(R"({"frame":)");
        ASSERT_NE(state, std::string::npos);
        EXPECT_EQ(nlohmann::json::parse(t.substr(state))["frame"], a.lastFrame);
    }
}

// The game may be installed anywhere; the build's source folder is only the tests' default.
TEST(CommandLine, TheGameBinaryCarriesNoPathToTheSourceContent) {
    std::string binary = slurp(TOSSARO_BINARY);
    // An unreadable or missing binary would otherwise pass, as nothing can be found in an empty
    // string.
    ASSERT_FALSE(binary.empty());
    EXPECT_EQ(binary.find(TOSSARO_CONTENT_DIR), std::string::npos)
        << "a default that points at " << TOSSARO_CONTENT_DIR << " was compiled into the game";
}

TEST(CommandLine, ContentIsLookedForBesideTheBinaryThenInItsPrefix) {
    // The prefix is the folder above bin, so /opt/game/bin/ leads to
    // /opt/game/share/tossaro/content. Comparing whole vectors pins the order too, and the folder
    // beside the binary comes first.
    EXPECT_EQ(
        tossaro::contentCandidates("", "/opt/game/bin/"),
        (std::vector<std::string>{"/opt/game/bin/content", "/opt/game/share/tossaro/content"}));
    // A folder given by the user replaces the usual places instead of being tried ahead of them.
    EXPECT_EQ(tossaro::contentCandidates("mine", "/opt/game/bin/"),
              (std::vector<std::string>{"mine"}));
    std::string error;
    // With no flag and no binary folder to start from, the result is empty and the error has to
    // point the user to the flag.
    EXPECT_EQ(tossaro::findContent("", "", error), "");
    EXPECT_NE(error.find("--content"), std::string::npos) << error;
}

} // namespace
