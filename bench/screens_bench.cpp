#include <benchmark/benchmark.h>

#include <memory>

#include "bench_scene.h"
#include "game/platform/headless.h"
#include "screens/screens.h"

namespace {

// A headless window with the system's glyphs and a records-filled title behind it.
struct ScreensBenchWindow {
    HeadlessPlatform Os;
    std::unique_ptr<GameState> G = std::make_unique<GameState>();
    std::unique_ptr<Form1> W = std::make_unique<Form1>();
    std::unique_ptr<GlyphSource> Glyphs = SetUpBenchWindow(*W, &Os);

    ScreensBenchWindow() {
        SetDefaultGameState(*G);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) {
                G->HighScores.HighScorePoints[c][r] = 30000 - 10000 * r;
                G->HighScores.HighScoreStages[c][r] = static_cast<int16_t>(6 - r);
            }
        DrawTitleScreen(*G, W->Pics, 0, 0, 0);  // warms the glyph cache
    }
};

void BM_TileWipeFrameWholeTitle(benchmark::State& state) {
    ScreensBenchWindow b;
    int16_t step = 0;
    for (auto _ : state) {
        DrawTileWipeFrame(*b.G, b.W->Pics, step, 3);
        step = static_cast<int16_t>((step + 5) % 115);
        benchmark::DoNotOptimize(b.W->Pics.PicBack.Pixels.data());
    }
}
BENCHMARK(BM_TileWipeFrameWholeTitle)->Unit(benchmark::kMicrosecond);

void BM_TitleScreenFrame(benchmark::State& state) {
    ScreensBenchWindow b;
    const auto page = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        DrawTitleScreen(*b.G, b.W->Pics, 0, 0, page);
        benchmark::DoNotOptimize(b.W->Pics.PicMain.Pixels.data());
    }
}
BENCHMARK(BM_TitleScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SetupScreenFrame(benchmark::State& state) {
    ScreensBenchWindow b;
    const auto page = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        DrawSingleGameSetup(*b.G, b.W->Pics, page, 0);
        benchmark::DoNotOptimize(b.W->Pics.PicMain.Pixels.data());
    }
}
BENCHMARK(BM_SetupScreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_BannerFrameWithCaption(benchmark::State& state) {
    ScreensBenchWindow b;
    int16_t step = 100;
    for (auto _ : state) {
        DrawBannerFrame(*b.G, b.W->Pics, step, 2);
        step = static_cast<int16_t>(step == 0 ? 100 : step - 1);
        benchmark::DoNotOptimize(b.W->Pics.PicBack.Pixels.data());
    }
}
BENCHMARK(BM_BannerFrameWithCaption)->Unit(benchmark::kMicrosecond);

}  // namespace
