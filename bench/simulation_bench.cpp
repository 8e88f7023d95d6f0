// One simulation frame: both fighter passes with the computer driving both, and the collision.
#include <benchmark/benchmark.h>

#include "game/game_state.h"
#include "game/match.h"
#include "game/random.h"

namespace {

void StartDemoMatch(GameState& g, uint8_t layout) {
    g.GameMode = ModeSingleGame;
    g.StageLayout = layout;
    g.TimeLimit = 300;
    SetUpMatch(g);
}

void BM_SimulationFrame(benchmark::State& state) {
    GameState g;
    SetDefaultGameState(g);
    SeedRandom(g, 12345);
    g.ComDrivesBoth = 1;
    g.StockSetting = 21;
    MatchLocals m;
    uint8_t layout = 0;
    StartDemoMatch(g, layout);
    for (auto _ : state) {
        CountDownMatchClock(g);
        SimulateMatchFrame(g, m);
        if (!MatchGoesOn(g)) {
            layout = static_cast<uint8_t>((layout + 1) % 9);
            g.Players[0].ComPattern = static_cast<uint8_t>((g.Players[0].ComPattern + 1) % 3);
            g.Players[1].ComStrength = static_cast<uint8_t>((g.Players[1].ComStrength + 1) % 3);
            StartDemoMatch(g, layout);
            m = MatchLocals{};
        }
        benchmark::DoNotOptimize(g.Players[0].X);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulationFrame);

// The same frame, one layout at a time, so a slow stage shows.
void BM_SimulationFramePerLayout(benchmark::State& state) {
    GameState g;
    SetDefaultGameState(g);
    SeedRandom(g, 777);
    g.ComDrivesBoth = 1;
    g.StockSetting = 21;
    MatchLocals m;
    const auto layout = static_cast<uint8_t>(state.range(0));
    StartDemoMatch(g, layout);
    for (auto _ : state) {
        CountDownMatchClock(g);
        SimulateMatchFrame(g, m);
        if (!MatchGoesOn(g)) {
            StartDemoMatch(g, layout);
            m = MatchLocals{};
        }
        benchmark::DoNotOptimize(g.Players[1].X);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimulationFramePerLayout)->DenseRange(0, 8);

}  // namespace
