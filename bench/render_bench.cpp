#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/form.h"
#include "game/game_state.h"
#include "game/platform/sdl/fonts.h"
#include "render/match_frame.h"
#include "stages/stages.h"

namespace {

struct BusyMatch {
    std::unique_ptr<GlyphSource> Glyphs;
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    ImpactCircle Rings[30];
};

// A frame with everything on: both fighters entering above the top edge (bodies, labels,
// arrows), points texts, "Dash OK!", both wall impacts and all 30 rings.
std::unique_ptr<BusyMatch> MakeBusyMatch() {
    auto m = std::make_unique<BusyMatch>();
    std::string warning;
    m->Glyphs = CreateSystemGlyphSource(warning);
    InitForm(*m->W, nullptr, m->Glyphs.get());
    m->W->PicBack.BackColor = RGB(250, 250, 250);
    m->W->PicBack.FontBold = true;
    m->W->PicBack.Fill = FillStyle::Solid;
    GameState& g = *m->G;
    SetDefaultGameState(g);
    g.StageLayout = 2;
    BuildStage(g);
    g.FramesLeft = 4567;
    for (int p = 0; p < 2; ++p) {
        PlayerRecord& f = g.Players[p];
        f.X = static_cast<float>(90 + 120 * p);
        f.Y = -4;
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
        m->Rings[i] = ImpactCircle{static_cast<float>(60 + 90 * (i / 10)), 110, 45, i < 10 ? 6.0f : 3.0f, 20, 0};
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
        DrawMatchFrame(*m->G, *m->W);
        benchmark::DoNotOptimize(m->W->PicBack.Pixels.data());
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
