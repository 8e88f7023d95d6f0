#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "bench_scene.h"
#include "game/match.h"
#include "render/match_frame.h"
#include "stages/stages.h"

namespace {

struct BusyMatch {
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GlyphSource> Glyphs = SetUpBenchWindow(*W);
    ImpactCircle Rings[30];
};

std::unique_ptr<BusyMatch> MakeBusyMatch() {
    auto m = std::make_unique<BusyMatch>();
    GameState& g = *m->G;
    SetDefaultGameState(g);
    g.StageLayout = 2;
    BuildStage(g);
    MakeMatchBusy(g);
    std::copy(std::begin(g.ImpactCircles), std::end(g.ImpactCircles), m->Rings);
    return m;
}

void RunFrames(benchmark::State& state, uint8_t startCountdown) {
    auto m = MakeBusyMatch();
    m->G->StartCountdown = startCountdown;
    uint8_t life = 20;
    for (auto _ : state) {
        // Every ring age in turn, so the figure is the mean over a ring's life.
        for (int i = 0; i < 30; ++i) {
            m->G->ImpactCircles[i] = m->Rings[i];
            m->G->ImpactCircles[i].Life = life;
        }
        life = life == 1 ? 20 : static_cast<uint8_t>(life - 1);
        AgeDrawnEffects(*m->G);
        DrawMatchFrame(*m->G, m->W->Pics);
        benchmark::DoNotOptimize(m->W->Pics.PicBack.Pixels.data());
        benchmark::ClobberMemory();
    }
}

void BM_MatchFrameEverythingLive(benchmark::State& state) { RunFrames(state, 0); }
BENCHMARK(BM_MatchFrameEverythingLive);

// The same with the "GO!" overlay: two masks composed on PicLogo and four whole-picture copies.
void BM_MatchFrameWithGo(benchmark::State& state) { RunFrames(state, 50); }
BENCHMARK(BM_MatchFrameWithGo);

// The opening: stage, "Ready..." and the banner.
void BM_MatchFrameReady(benchmark::State& state) { RunFrames(state, 150); }
BENCHMARK(BM_MatchFrameReady);

}  // namespace
