#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

#include "hosts/desktop/fonts.h"
#include "stages/stages.h"

GlyphSource& TestGlyphs() {
    static std::unique_ptr<GlyphSource> glyphs = [] {
        std::string warning;
        return CreateSystemGlyphSource(warning);
    }();
    return *glyphs;
}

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
    StateJson dump = StateJson::parse(text, nullptr, false);
    return dump.is_discarded() ? StateJson::object() : dump;
}

BinaryRun RunBinary(const std::string& env, const std::string& args) {
    std::string out = MakeTempDir("out") + "/out.txt";
    std::string cmd = env + " " + KORRIVAN_BINARY + " " + args + " >" + out + " 2>&1";
    int status = std::system(cmd.c_str());
    BinaryRun r;
    r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(out, std::ios::binary);
    r.Output.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

HighScoreTable ReadScoresFile(const std::string& path) {
    HighScoreTable t;
    HighScoreFile f;
    f.Path = path;
    LoadHighScores(t, f);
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

void HeadlessGame::Play(const std::string& scriptText, uint64_t seed) {
    std::string error;
    ASSERT_TRUE(ParseScript(scriptText, Events, error)) << error;
    Window->Host.Playback = &Events;
    Window->Host.EndWhenPlaybackEnds = true;
    StartOptions start;
    start.Seed = Events.Seed ? *Events.Seed : seed;
    start.Online = Events.Online;
    RunGame(*State, *Window, StartUp(*State, *Window, start));
}

bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && std::string_view(ci) == "true";
}

bool HaveCommand(const char* command) {
    return std::system(("command -v " + std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}
