// The worst frame of an online match: a rollback of the full 8 predicted frames (the snapshot
// put back, 8 steps again without drawing) and then the present frame stepped and drawn. The
// peer is the present frame alone, as every frame offline costs.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_scene.h"
#include "game/match.h"
#include "state/random.h"
#include "render/match_frame.h"

namespace {

constexpr int RolledBack = 8;

struct RollbackScene {
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GlyphSource> Glyphs = SetUpBenchWindow(*W);
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<MatchSnapshot> Saved = std::make_unique<MatchSnapshot>();
    MatchLocals M;

    RollbackScene() {
        GameState& g = *G;
        SetDefaultGameState(g);
        SeedRandom(g, 4242);
        g.GameMode = ModeSingleGame;
        g.PlayMode = 1;
        g.StageLayout = 5;
        g.TimeLimit = 120;
        SetUpMatch(g);
        MakeMatchBusy(g);
        g.StartCountdown = 1;
        SaveMatchSnapshot(*Saved, g, M, W->Keys);
    }

    void PresentFrame(FighterKeys keys) {
        StepMatchFrame(*G, M, keys);
        DrawMatchFrame(*G, W->Pics);
        CopySurface(W->Pics.PicMain, W->Pics.PicBack, RasterOp::SrcCopy);
        benchmark::DoNotOptimize(W->Pics.PicMain.Pixels.data());
        benchmark::ClobberMemory();
    }
};

void BM_OnlinePlainFrame(benchmark::State& state) {
    RollbackScene s;
    for (auto _ : state) {
        RestoreMatchSnapshot(*s.Saved, *s.G, s.M, s.W->Keys);
        s.PresentFrame(FighterKeys{0b100010});
    }
}
BENCHMARK(BM_OnlinePlainFrame)->Unit(benchmark::kMicrosecond);

void BM_OnlineWorstRollbackFrame(benchmark::State& state) {
    RollbackScene s;
    for (auto _ : state) {
        RestoreMatchSnapshot(*s.Saved, *s.G, s.M, s.W->Keys);
        for (int f = 0; f < RolledBack; ++f) StepMatchFrame(*s.G, s.M, FighterKeys{static_cast<uint8_t>(f % 2 ? 0b001010 : 0b010001)});
        s.PresentFrame(FighterKeys{0b100010});
    }
}
BENCHMARK(BM_OnlineWorstRollbackFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
