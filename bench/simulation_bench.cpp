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

// Demo frames one after another. When a match is decided, `change` may alter the layout
// and the fighters before the next one starts. Which fighter's X is kept from being
// optimised away moves some layouts' figures by a fifth, so each benchmark keeps its own.
template <int Watched, typename Change>
void RunDemoFrames(benchmark::State& state, uint64_t seed, uint8_t layout, Change change) {
    GameState g;
    SetDefaultGameState(g);
    SeedRandom(g, seed);
    g.ComDrivesBoth = 1;
    g.StockSetting = 21;
    MatchLocals m;
    StartDemoMatch(g, layout);
    for (auto _ : state) {
        CountDownMatchClock(g);
        SimulateMatchFrame(g, m);
        if (!MatchGoesOn(g)) {
            change(g, layout);
            StartDemoMatch(g, layout);
            m = MatchLocals{};
        }
        benchmark::DoNotOptimize(g.Players[Watched].X);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SimulationFrame(benchmark::State& state) {
    RunDemoFrames<0>(state, 12345, 0, [](GameState& g, uint8_t& layout) {
        layout = static_cast<uint8_t>((layout + 1) % 9);
        g.Players[0].ComPattern = static_cast<uint8_t>((g.Players[0].ComPattern + 1) % 3);
        g.Players[1].ComStrength = static_cast<uint8_t>((g.Players[1].ComStrength + 1) % 3);
    });
}
BENCHMARK(BM_SimulationFrame);

// The same frame, one layout at a time, so a slow stage shows.
void BM_SimulationFramePerLayout(benchmark::State& state) {
    RunDemoFrames<1>(state, 777, static_cast<uint8_t>(state.range(0)), [](GameState&, uint8_t&) {});
}
BENCHMARK(BM_SimulationFramePerLayout)->DenseRange(0, 8);

}  // namespace
