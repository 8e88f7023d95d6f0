// Any state outside GameState (a static, an uninitialised field, the clock) shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "game/match.h"
#include "stages/stages.h"
#include "state/random.h"
#include "support/test_support.h"

namespace {

// Everything a step changes sits in one block, so a single memcpy or memcmp covers it.
struct Frame {
    GameState G;
    MatchLocals M;
};

TEST(Determinism, SteppingTwiceFromOneStateGivesTheSameBytes) {
    std::mt19937 mash(2024);
    for (uint8_t layout = 0; layout < LayoutCount; ++layout) {
        auto f = std::make_unique<Frame>();
        std::memset(static_cast<void*>(f.get()), 0, sizeof(Frame));
        SetDefaultGameState(f->G);
        SeedRandom(f->G, 1000 + layout);
        f->G.GameMode = ModeSingleGame;
        f->G.StageLayout = layout;
        f->G.TimeLimit = 60;
        f->G.StockSetting = 4;
        // Computer against computer on some layouts, mashed keys against the computer or each other on the rest.
        f->G.ComDrivesBoth = layout % 3 == 0;
        f->G.PlayMode = layout % 3 == 2;
        f->G.Players[0].ComPattern = layout % 3;
        f->G.Players[1].ComStrength = (layout / 3) % 3;
        SetUpMatch(f->G);
        auto saved = std::make_unique<Frame>();
        for (int frame = 0; frame < 3000; ++frame) {
            // Any of the six keys, so every Action a human can give.
            const FighterKeys keys{static_cast<uint8_t>(mash() % 64)};
            std::memcpy(static_cast<void*>(saved.get()), f.get(), sizeof(Frame));
            StepMatchFrame(f->G, f->M, keys);
            StepMatchFrame(saved->G, saved->M, keys);
            ASSERT_EQ(std::memcmp(f.get(), saved.get(), sizeof(Frame)), 0)
                << "layout " << int(layout) << ", frame " << frame;
            if (!MatchGoesOn(f->G)) SetUpMatch(f->G);
        }
    }
}

// A whole game from the title on, keys mashed at random, dumped every 40 waits.
std::string MashedGameScript() {
    // The fixed seed makes each call return the same text, which both plays rely on.
    std::mt19937 mash(77);
    const char* keys[] = {"z", "c", "x", "period", "oem102", "slash", "space", "shift", "enter", "left", "up", "right", "down"};
    std::ostringstream s;
    s << "seed 99\n";
    for (int wait = 1; wait <= 6000; ++wait) {
        // Presses and releases are drawn independently, so a key may go down twice or be released
        // without having been held.
        if (mash() % 4 == 0) s << wait << " down " << keys[mash() % 13] << "\n";
        if (mash() % 3 == 0) s << wait << " up " << keys[mash() % 13] << "\n";
        if (wait % 40 == 0) s << wait << " state " << wait << ".json\n";
    }
    return s.str();
}

TEST(Determinism, ARecordedScriptPlaysTheSameTwice) {
    // Separate folders keep the second play from starting with scores the first one saved.
    std::string dirs[2] = {MakeTempDir("a"), MakeTempDir("b")};
    for (const std::string& dir : dirs) {
        HeadlessGame game;
        game.W().Host.Scores.Path = dir + "/hiscr.hsc";
        game.W().Host.OutFolder = dir;
        game.Play(MashedGameScript());
    }
    // A file that cannot be opened reads as an empty string, which the loop below takes as no
    // dump.
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    int compared = 0;
    for (int wait = 40; wait <= 6000; wait += 40) {
        std::string a = read(dirs[0] + "/" + std::to_string(wait) + ".json");
        std::string b = read(dirs[1] + "/" + std::to_string(wait) + ".json");
        // Both must be empty to stop: if one play ended earlier, the comparison below fails.
        if (a.empty() && b.empty()) break;  // the game ended
        ASSERT_EQ(a, b) << "wait " << wait;
        ++compared;
    }
    // Guards against passing on a game that ended early: 21 dumps mean it reached wait 840.
    EXPECT_GT(compared, 20);
}

}  // namespace
