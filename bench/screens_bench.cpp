/*
 * Times single frames of the tile wipe, the title, the setup screen and the banner, with no game
 * running. Each benchmark builds its window once, outside the timed loop, and the loop then calls
 * one draw function over and over. DoNotOptimize on the pixel pointer keeps the picture in use as
 * far as the compiler can tell.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_scene.h"
#include "screens/screens.h"

namespace {

void BM_TileWipeFrameWholeTitle(benchmark::State& state) {
    ScreensBenchWindow b;
    int16_t step = 0;
    for (auto _ : state) {
        DrawTileWipeFrame(*b.G, b.W->Pics, step, WipeToTitle);
        // Steps go 0, 5 and so on to 110, then 115 % 115 gives 0, so the mean covers 23 stages of
        // the wipe.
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
        DrawBannerFrame(*b.G, b.W->Pics, step, BannerGameOver);
        // Counts from 100 down to 0 and starts over, 101 steps in a round.
        step = static_cast<int16_t>(step == 0 ? 100 : step - 1);
        benchmark::DoNotOptimize(b.W->Pics.PicBack.Pixels.data());
    }
}
BENCHMARK(BM_BannerFrameWithCaption)->Unit(benchmark::kMicrosecond);

}  // namespace
