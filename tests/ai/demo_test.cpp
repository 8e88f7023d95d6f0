/*
 * Plays the computer against itself for at least 100000 frames and checks after each frame that
 * the fighters' numbers stay within bounds. Each match takes the next layout and freshly drawn
 * patterns and strengths, is set up in the same GameState as the last, and runs until MatchGoesOn
 * says stop. Afterwards the test confirms that every layout and every pairing of pattern and
 * strength came up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "state/game_state.h"
#include "game/match.h"
#include "stages/stages.h"
#include "state/random.h"

namespace {

// A single NaN or infinity would spread through later frames, so it is caught in the frame where
// it appears.
bool Sane(const PlayerRecord& f) {
    return std::isfinite(f.X) && std::isfinite(f.Y) && std::isfinite(f.VX) && std::isfinite(f.VY) &&
           f.Points >= 0;
}

// The computer against itself over many short matches, every layout, pattern and strength.
TEST(ComDemo, LongRunStaysSane) {
    GameState g;
    SetDefaultGameState(g);
    SeedRandom(g, 7);
    g.ComDrivesBoth = 1;
    g.PlayMode = 0;
    g.GameMode = ModeSingleGame;
    g.StageNumber = 0;
    g.TimeLimit = 10;
    GameState chooser;  // picks the settings, apart from the game's own generator
    SeedRandom(chooser, 99);

    const long totalFrames = 100000;
    // Ten seconds at 60 frames plus 220 to spare, 820 in all; a match running longer fails instead
    // of looping forever. It also means at least 122 matches, so each layout is played 13 times or
    // more.
    const int longestMatch = g.TimeLimit * 60 + 220;
    long frames = 0;
    int matches = 0;
    bool seenLayout[9] = {};
    bool seenSetting[3][3] = {};  // [pattern][strength]
    while (frames < totalFrames) {
        g.StageLayout = static_cast<uint8_t>(matches % LayoutCount);
        g.StockSetting = static_cast<uint8_t>(matches % 2 == 0 ? 2 : 6);
        for (PlayerRecord& f : g.Players) {
            f.ComPattern = static_cast<uint8_t>(NextRandom(chooser) * 3);
            f.ComStrength = static_cast<uint8_t>(NextRandom(chooser) * 3);
            seenSetting[f.ComPattern][f.ComStrength] = true;
        }
        seenLayout[g.StageLayout] = true;
        // ComMode carries over from the previous match, so these values are often not the initial
        // ones.
        const uint8_t modes[2] = {g.Players[0].ComMode, g.Players[1].ComMode};
        SetUpMatch(g);
        ASSERT_EQ(g.Players[0].ComMode, modes[0]) << "match " << matches << ": the stage build keeps ComMode";
        ASSERT_EQ(g.Players[1].ComMode, modes[1]) << "match " << matches << ": the stage build keeps ComMode";

        MatchLocals m;
        int frame = 0;
        do {
            CountDownMatchClock(g);
            SimulateMatchFrame(g, m);
            ++frame;
            for (int p = 0; p < 2; ++p) {
                const PlayerRecord& f = g.Players[p];
                ASSERT_TRUE(Sane(f)) << "match " << matches << " frame " << frame << " fighter " << p << ": X " << f.X
                                     << " Y " << f.Y << " VX " << f.VX << " VY " << f.VY << " points " << f.Points;
                // Ground is 1 plus the floor's index, so it may equal SegmentCount but not exceed
                // it.
                ASSERT_LE(f.Ground, g.SegmentCount) << "match " << matches << " frame " << frame;
                ASSERT_LE(f.Stocks, g.StockSetting) << "match " << matches << " frame " << frame;
            }
            ASSERT_LE(frame, longestMatch) << "match " << matches << " on layout " << int(g.StageLayout)
                                           << " does not end";
        } while (MatchGoesOn(g));
        frames += frame;
        ++matches;
    }
    for (int layout = 0; layout < 9; ++layout) EXPECT_TRUE(seenLayout[layout]) << "layout " << layout;
    for (int pattern = 0; pattern < 3; ++pattern)
        for (int strength = 0; strength < 3; ++strength)
            EXPECT_TRUE(seenSetting[pattern][strength]) << "pattern " << pattern << " strength " << strength;
}

}  // namespace
