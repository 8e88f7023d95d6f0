// The matches `--headless --demo` plays, frame by frame and without drawing: the computer on
// both sides, endless Single Game matches on layouts drawn from the game's own generator.
// A test holds it to the game's own summary, so what the benchmarks time is the real game.
#pragma once

#include <cstdint>

#include "state/game_state.h"
#include "game/match.h"
#include "state/random.h"

struct DemoRun {
    int FixedLayout = -1;  // 0 to 8: every match on that layout, for figures by layout
    MatchLocals M;
    bool MatchOver = false;
    uint64_t Frames = 0;
    uint64_t Matches = 0;
    uint64_t Falls[2] = {0, 0};
    int64_t Points[2] = {0, 0};
};

// As the match screen starts each demo match.
inline void StartDemoMatch(GameState& g, DemoRun& r) {
    g.GameMode = ModeSingleGame;
    g.StageLayout = static_cast<uint8_t>(NextRandom(g) * 9);
    if (r.FixedLayout >= 0) g.StageLayout = static_cast<uint8_t>(r.FixedLayout);
    if (g.TimeLimit == 0) g.TimeLimit = 120;
    SetUpMatch(g);
    r.M = MatchLocals{};
    r.MatchOver = false;
}

// g as start-up leaves it for the demo.
inline void StartDemoRun(GameState& g, DemoRun& r, int fixedLayout = -1) {
    g.ComDrivesBoth = 1;
    r = DemoRun{};
    r.FixedLayout = fixedLayout;
    StartDemoMatch(g, r);
}

// A match decided in the previous frame is counted as the game counts it and the next one
// starts, so after n frames the counters are those of a run of n frames.
inline void StepDemoFrame(GameState& g, DemoRun& r) {
    if (r.MatchOver) {
        ++r.Matches;
        for (int p = 0; p < 2; ++p) r.Points[p] += g.Players[p].Points;
        StartDemoMatch(g, r);
    }
    const uint8_t stocksBefore[2] = {g.Players[0].Stocks, g.Players[1].Stocks};
    StepMatchFrame(g, r.M, FighterKeys{});  // the computer has both fighters: no keys
    ++r.Frames;
    for (int p = 0; p < 2; ++p)
        if (g.StartCountdown < 100 && g.Players[p].Stocks < stocksBefore[p]) ++r.Falls[p];
    r.MatchOver = !MatchGoesOn(g);
}
