// With no window the game leaves undrawn what nobody looks at. Whole mashed games, run once
// drawing every picture and once drawing only what is looked at, must agree on the state at
// every wait and on every picture a shot takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow.h"
#include "game/form.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "game/script.h"
#include "game/state_dump.h"
#include "support/test_support.h"

namespace {

// A headless host that fingerprints the whole game at the start of every wait.
struct WatchedHost : HeadlessPlatform {
    // Not owned. PlayWhole must set G and W before RunGame, because PollEvents uses both without a
    // check.
    const GameState* G = nullptr;
    const Form1* W = nullptr;
    // Entry i belongs to wait i + 1, and Screens is filled in step with it.
    std::vector<size_t> Fingerprints;
    std::vector<std::string> Screens;  // by wait
    uint32_t LastWait = 0;

    // Used only as a hook that comes round in every wait: it delivers no events, so the input
    // comes from the script alone.
    void PollEvents(std::vector<InputEvent>&) override {
        // Once a wait: the wait's later polls come after the same clock jump.
        if (W->Host.WaitCount == LastWait) return;
        LastWait = W->Host.WaitCount;
        Screens.push_back(ScreenName(W->Host.Running));
        std::string all = DumpStateJson(*G, *W);
        // What the dump leaves out: the rings' drawn marks and the key latches.
        for (const ImpactCircle& c : G->ImpactCircles) all += static_cast<char>('0' + c.Shown);
        for (bool b : W->Keys.Down) all += b ? '1' : '0';
        for (bool b : W->Keys.WentDown) all += b ? '1' : '0';
        for (int p = 0; p < PadCount; ++p) {
            for (bool b : W->Keys.PadDown[p]) all += b ? '1' : '0';
            for (bool b : W->Keys.PadWentDown[p]) all += b ? '1' : '0';
        }
        // Only a hash is kept, not thousands of whole dumps; a mismatch therefore tells the wait
        // but not the field that differs.
        Fingerprints.push_back(std::hash<std::string_view>{}(all));
    }
};

// The form is given pointers to Os and Events, so a run has to stay where it is while it plays. It
// outlives PlayWhole so that the test can compare fingerprints and pictures afterwards.
struct WatchedRun {
    WatchedHost Os;
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    Script Events;
};

// Returns void because ASSERT_ macros need that; callers wrap it in ASSERT_NO_FATAL_FAILURE, or a
// failed parse would not stop them.
void PlayWhole(WatchedRun& run, const std::string& scriptText, const std::string& dir, bool drawEveryPicture, bool demo) {
    std::string error;
    ASSERT_TRUE(ParseScript(scriptText, run.Events, error)) << error;
    run.Os.ShowEveryPicture = drawEveryPicture;
    run.Os.G = run.G.get();
    run.Os.W = run.W.get();
    InitForm(*run.W, &run.Os, &TestGlyphs());
    // Inside the run's own folder, so that scores saved by one run cannot change the next.
    run.W->Host.Scores.Path = dir + "/hiscr.hsc";
    run.W->Host.OutFolder = dir;
    run.W->Host.Playback = &run.Events;
    run.W->Host.EndWhenPlaybackEnds = true;
    DemoStats stats;
    if (demo) run.W->Host.Demo = &stats;
    StartOptions start;
    start.Seed = run.Events.Seed;
    start.Demo = demo;
    RunGame(*run.G, *run.W, StartUp(*run.G, *run.W, start));
    // stats is a local, while the form lives on in run, so the pointer must not stay behind.
    run.W->Host.Demo = nullptr;
}

struct MashCase {
    const char* Name;
    // Becomes part of the gtest name, so it has letters and digits only; Name is free text for
    // failure messages.
    const char* TestName;
    std::vector<std::pair<uint32_t, std::string>> Opening;  // picks the mode
    // The first wait with random input, one past the last wait of Opening so that mashing cannot
    // disturb the choice of mode.
    uint32_t MashFrom;
    bool Demo;
};

constexpr uint32_t Waits = 6000;

// The opening, then every key mashed, pauses, every menu item and pads.
std::vector<std::pair<uint32_t, std::string>> MashedEvents(const MashCase& c, uint32_t seed) {
    std::mt19937 mash(seed);
    const char* fighterKeys[] = {"z", "c", "x", "period", "oem102", "slash"};
    const char* menuKeys[] = {"space", "shift", "enter", "left", "up", "right", "down"};
    // The four toggles stand twice and "gotitle" once, so only one menu pick in nine leaves the
    // game for the title.
    const char* menuItems[] = {"shadow", "circle", "wall", "pause", "shadow", "circle", "wall", "pause", "gotitle"};
    const char* buttons[] = {"left", "right", "south", "start", "stickleft", "back"};
    std::vector<std::pair<uint32_t, std::string>> events = c.Opening;
    auto add = [&](uint32_t wait, const std::string& event) { events.emplace_back(wait, event); };
    for (uint32_t wait = c.MashFrom; wait <= Waits; ++wait) {
        if (mash() % 5 == 0) add(wait, std::string("down ") + fighterKeys[mash() % 6]);
        if (mash() % 4 == 0) add(wait, std::string("up ") + fighterKeys[mash() % 6]);
        // A given menu key is released with a chance of 1 in 30 * 7 = 210 per wait, so it is often
        // held long enough for key repeats and confirm delays to run out.
        if (mash() % 90 == 0) add(wait, std::string("down ") + menuKeys[mash() % 7]);
        if (mash() % 30 == 0) add(wait, std::string("up ") + menuKeys[mash() % 7]);
        if (mash() % 300 == 0) {
            add(wait, "down escape");
            // Released 1 to 3 waits later, so this event is added ahead of its turn; ScriptText
            // sorts the list afterwards.
            add(wait + 1 + mash() % 3, "up escape");
        }
        if (mash() % 700 == 0) add(wait, std::string("menu ") + menuItems[mash() % std::size(menuItems)]);
        if (mash() % 1500 == 0) add(wait, mash() % 2 ? "pad 1 connect" : "pad 1 disconnect");
        if (mash() % 200 == 0) add(wait, std::string(mash() % 2 ? "pad 1 down " : "pad 1 up ") + buttons[mash() % 6]);
    }
    add(Waits, "menu end");
    return events;
}

// Shots now and then, more often on the short screens between matches (screens: by wait).
void AddShots(std::vector<std::pair<uint32_t, std::string>>& events, const std::vector<std::string>& screens,
              uint32_t seed) {
    // A generator of its own, started from the same seed, so two calls with the same screens add
    // the same shots.
    std::mt19937 pick(seed);
    for (uint32_t wait = 1; wait <= screens.size(); ++wait) {
        const std::string& screen = screens[wait - 1];
        const bool long_ = screen == "Match" || screen == "Title" || screen == "SingleGameSetup" || screen == "Paused";
        // One wait in 200 on the long screens, one in 5 on the others: 6000 waits of play give
        // about 30 shots, while a screen of 20 waits still gets about 4.
        if (pick() % (long_ ? 200 : 5) == 0)
            events.emplace_back(wait, "shot " + std::to_string(wait) + ".png");
    }
}

std::string ScriptText(std::vector<std::pair<uint32_t, std::string>> events, uint32_t seed) {
    // The parser refuses a wait lower than the one before it. The sort must be stable, because a
    // down and an up of one key in the same wait mean something else when swapped.
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream s;
    s << "seed " << seed << "\n";
    for (const auto& [wait, event] : events) s << wait << " " << event << "\n";
    return s.str();
}

std::string ReadFile(const std::string& path) {
    // Binary, for a comparison byte by byte. A file that cannot be opened gives an empty string,
    // which the test checks for.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The parameter is an index into MashCases.
struct SkipDrawing : ::testing::TestWithParam<int> {};

const MashCase MashCases[] = {
    {"5 Stages, 弱い", "FiveStages", {{30, "down space"}, {31, "up space"}, {40, "down down"}, {41, "up down"},
                      {55, "down down"}, {56, "up down"}, {70, "down space"}, {71, "up space"}}, 72, false},
    {"5 Stocks", "FiveStocks", {{1, "down down"}, {15, "up down"}, {30, "down space"}, {31, "up space"}}, 32, false},
    {"Single Game, Man vs Com", "SingleGameManVsCom", {{1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"},
                               {100, "down space"}, {101, "up space"}, {140, "down space"}, {141, "up space"}},
     142, false},
    {"Single Game, Man vs Man", "SingleGameManVsMan", {{1, "down down"}, {29, "up down"}, {30, "down space"}, {31, "up space"},
                               {95, "down enter"}, {96, "up enter"}, {115, "down space"}, {116, "up space"},
                               {150, "down space"}, {151, "up space"}},
     152, false},
    {"the demo", "Demo", {}, 1, true},
};

TEST_P(SkipDrawing, WholeMashedGameGivesTheSameStatesAndShots) {
    const MashCase& c = MashCases[GetParam()];
    const uint32_t seed = 11 + GetParam();
    SCOPED_TRACE(c.Name);
    const std::string dirs[2] = {MakeTempDir("every"), MakeTempDir("looked")};
    const auto events = MashedEvents(c, seed);
    // A first run without shots tells which screen each wait shows.
    WatchedRun survey;
    // Draws only what is looked at, like runs[1], so that those two differ in nothing but the
    // shots.
    ASSERT_NO_FATAL_FAILURE(PlayWhole(survey, ScriptText(events, seed), MakeTempDir("survey"), false, c.Demo));
    WatchedRun runs[2];
    for (int r = 0; r < 2; ++r) {
        auto withShots = events;
        AddShots(withShots, survey.Os.Screens, seed);
        // Run 0 draws every picture and run 1 only what is looked at; dirs is in the same order.
        ASSERT_NO_FATAL_FAILURE(PlayWhole(runs[r], ScriptText(withShots, seed), dirs[r], r == 0, c.Demo));
    }
    // The shots were placed by the survey's screens, which fit the later runs only if taking a
    // shot leaves the game alone. A plain == keeps gtest from printing thousands of hashes.
    ASSERT_TRUE(survey.Os.Fingerprints == runs[1].Os.Fingerprints) << "a shot changed the course of the game";

    const auto& every = runs[0].Os.Fingerprints;
    const auto& looked = runs[1].Os.Fingerprints;
    ASSERT_EQ(every.size(), looked.size()) << "the runs made a different number of waits";
    // Two games that both stopped early would also agree, so the run must get past wait 5900.
    ASSERT_GT(runs[0].W->Host.WaitCount, Waits - 100) << "the game ended before the script";
    for (size_t i = 0; i < every.size(); ++i) ASSERT_EQ(every[i], looked[i]) << "wait " << i + 1;

    int shots = 0;
    for (const ScriptEvent& e : runs[0].Events.Events) {
        if (e.Event.Type != InputEvent::Kind::Shot) continue;
        const std::string name = "/" + e.Event.Path;
        const std::string a = ReadFile(dirs[0] + name);
        // Without this, a shot missing from both folders would compare as equal.
        ASSERT_FALSE(a.empty()) << name;
        ASSERT_TRUE(a == ReadFile(dirs[1] + name)) << "the shot at wait " << e.Wait << " differs";
        ++shots;
    }
    // Guards against a pass with hardly any pictures compared.
    EXPECT_GT(shots, 20);
    // The pictures left at the end must agree as well, whether or not a shot showed them.
    EXPECT_TRUE(runs[0].W->Pics.PicMain.Pixels == runs[1].W->Pics.PicMain.Pixels);
    EXPECT_TRUE(runs[0].W->Pics.PicBack.Pixels == runs[1].W->Pics.PicBack.Pixels);
    EXPECT_TRUE(runs[0].W->Pics.PicLogo.Pixels == runs[1].W->Pics.PicLogo.Pixels);
}

std::string CaseName(const ::testing::TestParamInfo<int>& info) { return MashCases[info.param].TestName; }

// The range ends before its upper bound and follows the table's size, so a new row in MashCases is
// run without a change here.
INSTANTIATE_TEST_SUITE_P(EveryMode, SkipDrawing, ::testing::Range(0, static_cast<int>(std::size(MashCases))), CaseName);

}  // namespace
