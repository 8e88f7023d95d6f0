// One whole match frame as the match loop runs it: the clock, both fighter passes with the
// computer driving both, the collision, DrawMatchFrame with every effect live, and the copy
// to PicMain. The busy scene is put back before every frame so that every effect stays live.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/form.h"
#include "game/game_state.h"
#include "game/match.h"
#include "game/platform/sdl/fonts.h"
#include "game/random.h"
#include "render/match_frame.h"
#include "stages/stages.h"

namespace {

struct FullFrame {
    std::unique_ptr<GlyphSource> Glyphs;
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GameState> Scene = std::make_unique<GameState>();
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    MatchLocals M;

    FullFrame() {
        std::string warning;
        Glyphs = CreateSystemGlyphSource(warning);
        InitForm(*W, nullptr, Glyphs.get());
        W->PicBack.BackColor = RGB(250, 250, 250);
        W->PicBack.FontBold = true;
        W->PicBack.Fill = FillStyle::Solid;
        GameState& g = *Scene;
        SetDefaultGameState(g);
        SeedRandom(g, 4242);
        g.ComDrivesBoth = 1;
        g.GameMode = ModeSingleGame;
        g.StageLayout = 5;
        g.TimeLimit = 120;
        SetUpMatch(g);
        g.FramesLeft = 4567;
        // Both fighters entering above the top edge (bodies, labels, arrows), moving, with
        // points texts, "Dash OK!", both wall impacts and all 30 rings.
        for (int p = 0; p < 2; ++p) {
            PlayerRecord& f = g.Players[p];
            f.X = static_cast<float>(90 + 120 * p);
            f.Y = -4;
            f.VX = p == 0 ? 2.5f : -1.5f;
            f.VY = 1.2f;
            for (int k = 0; k < 10; ++k) {
                f.TrailX[k] = f.X - 3.5f * k;
                f.TrailY[k] = f.Y + 6.0f * k;
            }
            f.SpawnTimer = 50;
            f.Stocks = 3;
            f.PointsDelta = static_cast<int16_t>(p == 0 ? 25 : -25);
            f.PointsDeltaTimer = 60;
            f.DashTimer = 80;
            g.WallImpacts[p] = WallImpact{static_cast<uint8_t>(p % g.SegmentCount), 6, 25};
        }
        for (int i = 0; i < 30; ++i)
            g.ImpactCircles[i] = ImpactCircle{static_cast<float>(60 + 90 * (i / 10)), 110, 45, i < 10 ? 6.0f : 3.0f,
                                              20, 0};
    }

    // startCountdown is the value before the frame's own count down.
    void Frame(uint8_t startCountdown, uint8_t ringLife) {
        *G = *Scene;
        G->StartCountdown = startCountdown;
        for (ImpactCircle& c : G->ImpactCircles) c.Life = ringLife;
        CountDownMatchClock(*G);
        SimulateMatchFrame(*G, M);
        DrawMatchFrame(*G, *W);
        CopySurface(W->PicMain, W->PicBack, RasterOp::SrcCopy);
        benchmark::DoNotOptimize(W->PicMain.Pixels.data());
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
