/*
 * Gives the tests their common ground at three levels: game states set up directly, whole games
 * played headless from script text, and the real program run through the shell. The file helpers
 * serve the last two, giving them fresh folders and reading back dumps, scores and output. Folder
 * names come from the running test, so calls that pass the same name within one test share a
 * folder.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <chrono>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <iterator>
#include <string>
#include <string_view>

#include "hosts/desktop/fonts.h"
#include "stages/stages.h"

// Made on the first call and kept until the program ends, so the reference stays good across
// tests. The warning text is dropped.
GlyphSource& TestGlyphs() {
    static std::unique_ptr<GlyphSource> glyphs = [] {
        std::string warning;
        return CreateSystemGlyphSource(warning);
    }();
    return *glyphs;
}

// Empties the folder on each call: asking twice for one name in a test gives the same path and
// deletes what the first call's user wrote there. Outside a running test both name parts become
// "t".
std::string MakeTempDir(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the build, so two checkouts testing on one machine keep out of each other's folders.
    const std::string tree = std::to_string(std::hash<std::string>{}(KORRIVAN_BINARY) % 1000000007);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("korrivan-tests-" + tree) /
                                (std::string(info ? info->test_suite_name() : "t") + "." +
                                 (info ? info->name() : "t") + "." + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

StateJson ReadStateDump(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    // The false turns exceptions off, so bad text gives a discarded value instead; a missing file
    // reads as empty text and ends the same way.
    StateJson dump = StateJson::parse(text, nullptr, false);
    return dump.is_discarded() ? StateJson::object() : dump;
}

// Both strings reach the shell unquoted, so callers must quote for it themselves. A second run in
// the same test wipes the first one's out.txt, which does no harm as Output already holds the
// text.
BinaryRun RunBinary(const std::string& env, const std::string& args) {
    std::string out = MakeTempDir("out") + "/out.txt";
    std::string cmd = env + " " + KORRIVAN_BINARY + " " + args + " >" + out + " 2>&1";
    int status = std::system(cmd.c_str());
    BinaryRun r;
    // system returns a wait status, not the exit code; -1 stands for anything but a normal exit.
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    r.Output.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

HighScoreTable ReadScoresFile(const std::string& path) {
    HighScoreTable t;
    HighScoreFile f;
    f.Path = path;
    std::string told;
    LoadHighScores(t, f, told);
    return t;
}

void SetSingleGameSettings(GameState& g, int16_t timeLimit) {
    SetDefaultGameState(g);
    g.GameMode = ModeSingleGame;
    g.StageNumber = 0;
    g.StageLayout = 0;
    g.TimeLimit = timeLimit;
    g.StockSetting = 6;
    g.Players[1].ComPattern = 1;
    g.Players[1].ComStrength = 1;
}

// The order matters: BuildStage reads the mode and layout, so both are set first, and the
// countdown is cleared after it so that the build cannot bring it back.
void SetRunningMatch(GameState& g, uint8_t layout, uint8_t playMode) {
    g = GameState{};
    SetDefaultGameState(g);
    g.GameMode = ModeSingleGame;
    g.PlayMode = playMode;
    g.StageLayout = layout;
    BuildStage(g);
    g.StartCountdown = 0;
}

void PlaceFighter(PlayerRecord& f, float x, float y, float vx, float vy, uint8_t ground) {
    f.X = x;
    f.Y = y;
    f.VX = vx;
    f.VY = vy;
    f.Ground = ground;
}

HeadlessGame::HeadlessGame() {
    InitForm(*Window, &Os, &TestGlyphs());
    Window->Host.Scores.Path = MakeTempDir("scores") + "/hiscr.hsc";
}

// A parse error returns from Play alone, with no game run; the calling test goes on. A seed in the
// script wins over the argument. Playback points at the Events member, which therefore has to
// outlive the game.
void HeadlessGame::Play(const std::string& scriptText, uint64_t seed) {
    std::string error;
    ASSERT_TRUE(ParseScript(scriptText, Events, error)) << error;
    Window->Host.Playback = &Events;
    Window->Host.EndWhenPlaybackEnds = true;
    StartOptions start;
    start.Seed = Events.Seed ? *Events.Seed : seed;
    start.Online = Events.Online;
    start.Scores = Events.Scores;
    RunGame(*State, *Window, StartUp(*State, *Window, start));
}

bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

bool HaveCommand(const char* command) {
    return std::system(("command -v " + std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The pattern is a regular expression: "port" finds 4711 in "port 4711". Reads the file about 100
// times a second; a 0 in the file looks the same as running out of time.
unsigned AwaitNumberIn(const std::string& path, const std::string& pattern, int seconds) {
    const std::regex re(pattern + " ([0-9]+)");
    for (int i = 0; i < seconds * 100; ++i) {
        std::smatch m;
        // Needs a name of its own, because the match in m points into this string.
        const std::string text = ReadTextFile(path);
        if (std::regex_search(text, m, re)) return static_cast<unsigned>(std::stoul(m[1]));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// Same arguments, same script; the joiner's seed is one higher, so the two sides mash differently.
// With waits at 600, dumps fall at 100 to 500, the last presses at 560, and the closes at 600 for
// the host and 1100 for the joiner.
void WriteSessionScript(const std::string& path, bool host, uint32_t waits, uint32_t seed) {
    std::mt19937 mash(host ? seed : seed + 1);
    const char* menuKeys[] = {"space", "space", "down", "up", "enter", "shift"};
    std::ofstream s(path);
    for (uint32_t wait = 1; wait < waits; ++wait) {
        if (wait % 100 == 0) s << wait << " state " << (host ? "host" : "join") << "-" << wait << ".json\n";
        // Leaves the last waits without new presses; it stands after the dump line so that dumps
        // still happen there.
        if (wait + 40 > waits) continue;
        if (mash() % 3 == 0) s << wait << " down " << "zcx"[mash() % 3] << "\n";
        if (mash() % 3 == 0) s << wait << " up " << "zcx"[mash() % 3] << "\n";
        // Even waits only: the key goes up at the odd wait after, before another menu key can go
        // down.
        if (host && wait % 2 == 0 && mash() % 8 == 0) {
            const char* key = menuKeys[mash() % 6];
            s << wait << " down " << key << "\n" << wait + 1 << " up " << key << "\n";
        }
    }
    s << (host ? waits : waits + 500) << " close\n";
}
