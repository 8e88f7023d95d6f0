// One whole match frame as the match loop runs it: the clock, both fighter passes with the
// computer driving both, the collision, DrawMatchFrame with every effect live, and the copy
// to PicMain. The busy scene is put back before every frame so that every effect stays live.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_scene.h"
#include "game/match.h"
#include "state/random.h"
#include "render/match_frame.h"

namespace {

struct FullFrame {
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GlyphSource> Glyphs = SetUpBenchWindow(*W);
    std::unique_ptr<GameState> Scene = std::make_unique<GameState>();
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    MatchLocals M;

    FullFrame() {
        GameState& g = *Scene;
        SetDefaultGameState(g);
        SeedRandom(g, 4242);
        g.ComDrivesBoth = 1;
        g.GameMode = ModeSingleGame;
        g.StageLayout = 5;
        g.TimeLimit = 120;
        SetUpMatch(g);
        MakeMatchBusy(g);
        // Moving, too.
        for (int p = 0; p < 2; ++p) {
            g.Players[p].VX = p == 0 ? 2.5f : -1.5f;
            g.Players[p].VY = 1.2f;
        }
    }

    // startCountdown is the value before the frame's own count down.
    void Frame(uint8_t startCountdown, uint8_t ringLife) {
        *G = *Scene;
        G->StartCountdown = startCountdown;
        for (ImpactCircle& c : G->ImpactCircles) c.Life = ringLife;
        CountDownMatchClock(*G);
        SimulateMatchFrame(*G, M);
        AgeDrawnEffects(*G);
        DrawMatchFrame(*G, W->Pics);
        CopySurface(W->Pics.PicMain, W->Pics.PicBack, RasterOp::SrcCopy);
        benchmark::DoNotOptimize(W->Pics.PicMain.Pixels.data());
        benchmark::ClobberMemory();
    }
};

// Arg: StartCountdown before the frame. 1: play; 101: the first "GO!" frame, its band
// widest; 51: halfway; 220: the first "Ready..." frame; 131: the last with its bright mask.
void BM_FullMatchFrame(benchmark::State& state) {
    FullFrame f;
    const auto countdown = static_cast<uint8_t>(state.range(0));
    uint8_t life = 20;
    for (auto _ : state) {
        f.Frame(countdown, life);
        life = life == 1 ? 20 : static_cast<uint8_t>(life - 1);
    }
}
BENCHMARK(BM_FullMatchFrame)->Arg(1)->Arg(101)->Arg(51)->Arg(220)->Arg(131)->Unit(benchmark::kMicrosecond);

// Every frame of the opening in turn, 220 down to 1: the mean over "Ready..." and "GO!".
void BM_FullMatchFrameWholeOpening(benchmark::State& state) {
    FullFrame f;
    uint8_t countdown = 220, life = 20;
    for (auto _ : state) {
        f.Frame(countdown, life);
        countdown = countdown == 1 ? 220 : static_cast<uint8_t>(countdown - 1);
        life = life == 1 ? 20 : static_cast<uint8_t>(life - 1);
    }
}
BENCHMARK(BM_FullMatchFrameWholeOpening)->Unit(benchmark::kMicrosecond);

}  // namespace
