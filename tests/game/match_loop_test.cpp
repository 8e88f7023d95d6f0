/*
 * Checks how held keys become fighter actions, how the match clock runs down, how a menu command
 * ends a match, and whether the headless program plays the game it should. The key, clock and quit
 * tests call the match functions directly. The HeadlessRun tests start the real binary through
 * RunBinary and judge its printed text, exit code and files. Scripts tie events to numbered waits,
 * and reach the game either through Host.Playback or as a file in a temporary folder. The last
 * test joins both ways, stepping the demo in this process and comparing its totals with the
 * binary's output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "game/match.h"
#include "game/match_loop.h"
#include "demo_run.h"
#include "game/pacing.h"
#include "stages/stages.h"
#include "support/test_support.h"

namespace {

// The expected actions add up from the keys: 1 for left, 2 for right, which beats left, and 3 more
// for the third key. Z and X give 1 + 3 = 4; Z, C and X give 2 + 3 = 5.
TEST(MatchKeys, KeysMapToActions) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Keys;
        uint8_t PlayMode;
        uint8_t Action0, Action1;
    } cases[] = {
        {"X alone", {Vk::X}, 0, 3, 0},
        {"Z and C: right wins", {Vk::Z, Vk::C}, 0, 2, 0},
        {"Z, C and X", {Vk::Z, Vk::C, Vk::X}, 0, 5, 0},
        {"Z and X", {Vk::Z, Vk::X}, 0, 4, 0},
        {"player 2 ignored against the computer", {Vk::Period, Vk::Slash}, 0, 0, 0},
        {"player 2 in Man vs Man", {Vk::Period, Vk::Slash}, 1, 0, 4},
        {"player 2 right key", {Vk::Oem102}, 1, 0, 2},
        {"player 1 acts in every mode", {Vk::C}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        // A new game for each case, since held keys and actions would otherwise carry over into
        // the next one.
        HeadlessGame game;
        game.G().PlayMode = c.PlayMode;
        for (uint8_t k : c.Keys) SetKeyDown(game.W().Keys, k);
        ApplyFighterKeys(game.G(), ReadFighterKeys(game.W().Keys));
        EXPECT_EQ(game.G().Players[0].Action, c.Action0) << c.Name;
        EXPECT_EQ(game.G().Players[1].Action, c.Action1) << c.Name;
    }
}

TEST(MatchClock, OpeningThenClock) {
    GameState g;
    SetSingleGameSettings(g, 10);
    SetUpMatch(g);
    EXPECT_EQ(g.StartCountdown, 220);
    // 10 seconds are 600 frames, 60 to the second.
    EXPECT_EQ(g.FramesLeft, 600);
    for (int frame = 1; frame <= 120; ++frame) CountDownMatchClock(g);
    EXPECT_EQ(g.StartCountdown, 100);
    EXPECT_EQ(g.FramesLeft, 600) << "the clock is stopped until the countdown is below 100";
    // Call 121 takes the countdown from 100 to 99, and the clock moves for the first time.
    CountDownMatchClock(g);
    EXPECT_EQ(g.FramesLeft, 599);
}

TEST(MatchClock, TenSecondMatchEndsByTimeAfter720Frames) {
    GameState g;
    SetSingleGameSettings(g, 10);
    SetUpMatch(g);
    MatchLocals m;
    int frames = 0;
    // 120 frames of countdown with the clock stopped, then 600 that each take one off it, make
    // 720. The bound of 10000 only keeps a match that never ends from hanging the test.
    do {
        CountDownMatchClock(g);
        SimulateMatchFrame(g, m);
        ++frames;
    } while (MatchGoesOn(g) && frames < 10000);
    EXPECT_EQ(frames, 720);
    EXPECT_EQ(g.FramesLeft, 0);
    // Stocks left over show that the time ended the match, not a player running out of them.
    EXPECT_GT(g.Players[0].Stocks, 0);
}

TEST(MatchQuit, QuitTakesEffectAtTheNextFrameCheck) {
    HeadlessGame game;
    SetSingleGameSettings(game.G(), 120);
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("40 menu end\n", s, error));
    // Playback holds a pointer, so the script has to outlive RunMatch.
    game.W().Host.Playback = &s;
    EXPECT_EQ(RunMatch(game.G(), game.W()), Screen::Quit);
    EXPECT_EQ(game.W().Host.WaitCount, 40u);
    EXPECT_EQ(game.Os.Presents, 39u) << "the frame of wait 40 is not drawn";
}

TEST(MatchQuit, BackToTitleAbandonsTheMatchAtOnce) {
    HeadlessGame game;
    SetSingleGameSettings(game.G(), 120);
    // The menu item does nothing while it is disabled, so the scripted click needs this first.
    game.W().Host.Menu.GotitleEnabled = true;
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript("30 menu gotitle\n", s, error));
    game.W().Host.Playback = &s;
    EXPECT_EQ(RunMatch(game.G(), game.W()), Screen::BackToTitle);
    EXPECT_EQ(game.W().Host.WaitCount, 30u);
    EXPECT_EQ(game.G().GameMode, 0);
}

std::string RunBinary(const std::string& args, int& exitCode) {
    std::string out = MakeTempDir("run") + "/out.txt";
    // The arguments pass through the shell unquoted. "2>&1" has to follow the redirection to the
    // file, or error messages would miss it.
    std::string cmd = std::string(KORRIVAN_BINARY) + " " + args + " >" + out + " 2>&1";
    int status = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code; a run ended by a signal comes back as -1.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HeadlessRun, BadScriptStopsBeforeTheGameWithExitCode2) {
    std::string dir = MakeTempDir("bad");
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // binary reads it.
    std::ofstream(dir + "/bad.script") << "seed 3\n10 down z\n12 wiggle\n";
    int code = 0;
    std::string out = RunBinary("--headless --script " + dir + "/bad.script --scores " + dir + "/s.hsc", code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(out.find("line 3: unknown event 'wiggle'"), std::string::npos) << out;
    EXPECT_FALSE(std::ifstream(dir + "/s.hsc").good()) << "the game did not start";
}

TEST(HeadlessRun, StateDumpNamesScreenAndFrame) {
    std::string dir = MakeTempDir("dump");
    std::ofstream(dir + "/a.script") << "seed 3\n25 state s.json\n";
    int code = 0;
    std::string out =
        RunBinary("--headless --script " + dir + "/a.script --scores " + dir + "/s.hsc --out " + dir, code);
    EXPECT_EQ(code, 0) << out;
    const StateJson dump = ReadStateDump(dir + "/s.json");
    // A missing key gives the fallback, 0 here, so it fails the comparison as a wrong value would.
    EXPECT_EQ(dump.value("Frame", 0), 25);
    EXPECT_TRUE(dump.value("Screen", StateJson()).is_string());
    // 7 is 1 + 2 + 4: shadow, circle and wall all switched on.
    EXPECT_EQ(dump.value("DrawSettings", 0), 7);
}

}  // namespace

namespace {

TEST(HeadlessRun, ARecordingReplaysToTheSameGame) {
    std::string dir = MakeTempDir("record");
    std::ofstream(dir + "/play.script") << "seed 11\n35 down down\n36 up down\n48 down down\n49 up down\n"
                                           "60 down space\n61 up space\n90 menu wall\n140 down z\n160 up z\n"
                                           "161 down x\n162 up x\n400 state first.json\n";
    int code = 0;
    std::string out = RunBinary("--headless --script " + dir + "/play.script --record " + dir + "/rec.script --scores " +
                                    dir + "/a.hsc --out " + dir,
                                code);
    ASSERT_EQ(code, 0) << out;
    std::ifstream rec(dir + "/rec.script");
    std::string recording((std::istreambuf_iterator<char>(rec)), {});
    EXPECT_NE(recording.find("seed 11\n"), std::string::npos) << recording;
    EXPECT_EQ(recording.find("state"), std::string::npos) << "dumps are not recorded";
    // The recording leaves out dumps, so the replay gets its own, at the same wait 400 as the
    // first run's.
    std::ofstream(dir + "/rec.script", std::ios::app) << "400 state second.json\n";
    // A second score file keeps the scores of the first run from reaching the replay.
    out = RunBinary("--headless --script " + dir + "/rec.script --scores " + dir + "/b.hsc --out " + dir, code);
    ASSERT_EQ(code, 0) << out;
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string first = read(dir + "/first.json");
    // Two missing files would both read as empty and compare equal.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, read(dir + "/second.json"));
}

}  // namespace

namespace {

// The benchmarks time DemoRun's frames; they are worth something only while it plays the
// matches the game plays, fall for fall.
TEST(HeadlessRun, BenchmarkedDemoPlaysTheGamesMatches) {
    const uint64_t seed = 7, frames = 60000;
    std::string dir = MakeTempDir("demo");
    int code = 0;
    std::string game = RunBinary("--headless --demo --frames " + std::to_string(frames) + " --seed " +
                                     std::to_string(seed) + " --scores " + dir + "/a.hsc",
                                 code);
    ASSERT_EQ(code, 0) << game;

    // The state start-up leaves, from a score file as fresh as the game's.
    HeadlessPlatform os;
    auto g = std::make_unique<GameState>();
    auto w = std::make_unique<Form1>();
    InitForm(*w, &os, &TestGlyphs());
    w->Host.Scores.Path = dir + "/b.hsc";
    StartOptions start;
    start.Seed = seed;
    start.Demo = true;
    ASSERT_EQ(StartUp(*g, *w, start), Screen::Match);
    DemoRun run;
    StartDemoRun(*g, run);
    for (uint64_t i = 0; i < frames; ++i) StepDemoFrame(*g, run);
    // Seven numbers of at most 20 characters and 34 of fixed text need 175 bytes with the
    // terminator.
    char bench[200];
    std::snprintf(bench, sizeof bench, "frames %llu matches %llu falls %llu %llu points %lld %lld\n",
                  static_cast<unsigned long long>(run.Frames), static_cast<unsigned long long>(run.Matches),
                  static_cast<unsigned long long>(run.Falls[0]), static_cast<unsigned long long>(run.Falls[1]),
                  static_cast<long long>(run.Points[0]), static_cast<long long>(run.Points[1]));
    // The whole output has to match, line end included, so a stray warning from the binary fails
    // this too.
    EXPECT_EQ(game, bench);
    EXPECT_GT(run.Matches, 10u) << "enough matches to tell";
}

}  // namespace
