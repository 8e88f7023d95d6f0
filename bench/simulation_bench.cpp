// Simulation frames of the headless demo (bench/demo_run.h), all layouts as the demo draws
// them and one layout at a time.
#include <benchmark/benchmark.h>

#include <memory>

#include "demo_run.h"

namespace {

void RunDemoFrames(benchmark::State& state, uint64_t seed, int fixedLayout) {
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    SeedRandom(*g, seed);
    DemoRun run;
    StartDemoRun(*g, run, fixedLayout);
    for (auto _ : state) {
        StepDemoFrame(*g, run);
        // A copy: given the field itself, GCC may store a stale value back into the game.
        const float x = g->Players[0].X;
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations());
    // Per million frames, to compare with `--headless --demo` (about 60 matches).
    const double perMillion = 1e6 / static_cast<double>(run.Frames);
    state.counters["matches/M"] = static_cast<double>(run.Matches) * perMillion;
    state.counters["falls/M"] = static_cast<double>(run.Falls[0] + run.Falls[1]) * perMillion;
}

void BM_SimulationFrame(benchmark::State& state) { RunDemoFrames(state, 12345, -1); }
BENCHMARK(BM_SimulationFrame);

// The same frames, one layout at a time, so a slow stage shows.
void BM_SimulationFramePerLayout(benchmark::State& state) {
    RunDemoFrames(state, 777, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SimulationFramePerLayout)->DenseRange(0, 8);

}  // namespace
