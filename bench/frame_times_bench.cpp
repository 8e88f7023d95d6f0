// Frames timed one by one, for the medians and 99th percentiles a frame's budget is set in:
// each kind of match frame as the match loop runs it (the step, the drawing, the copy to
// PicMain), on the busy scene and in the demo's own matches, and each kind of screen frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench_scene.h"
#include "demo_run.h"
#include "render/match_frame.h"
#include "screens/screens.h"

namespace {

// Times each call of `frame` as one iteration and reports the median and the 99th
// percentile; `skip` runs untimed before each one (the frames of other kinds).
template <typename Skip, typename Frame>
void TimeFrames(benchmark::State& state, Skip skip, Frame frame) {
    std::vector<double> micros;
    micros.reserve(1 << 16);
    for (auto _ : state) {
        skip();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

enum class MatchKind { Play, Go, Ready };

uint8_t CountdownOf(MatchKind kind, int i) {
    // The value before the frame's own count down: play 0, "GO!" 100 to 1, "Ready..." 219 to 101.
    switch (kind) {
        case MatchKind::Play: return 1;
        case MatchKind::Go: return static_cast<uint8_t>(101 - i % 100);
        case MatchKind::Ready: return static_cast<uint8_t>(220 - i % 119);
    }
    return 1;
}

// The busy scene of bench_scene.h put back before every frame, everything live, the rings'
// ages and the countdown cycling through their values.
void BM_FrameTimesBusyMatch(benchmark::State& state) {
    const auto kind = static_cast<MatchKind>(state.range(0));
    auto w = std::make_unique<Form1>();
    auto glyphs = SetUpBenchWindow(*w);
    auto scene = std::make_unique<GameState>(), g = std::make_unique<GameState>();
    SetDefaultGameState(*scene);
    SeedRandom(*scene, 4242);
    scene->ComDrivesBoth = 1;
    scene->GameMode = ModeSingleGame;
    scene->StageLayout = 5;
    scene->TimeLimit = 120;
    SetUpMatch(*scene);
    MakeMatchBusy(*scene);
    MatchLocals m;
    int i = 0;
    TimeFrames(
        state,
        [&] {
            *g = *scene;
            g->StartCountdown = CountdownOf(kind, i);
            for (ImpactCircle& c : g->ImpactCircles) c.Life = static_cast<uint8_t>(20 - i % 20);
            ++i;
        },
        [&] {
            StepMatchFrame(*g, m, FighterKeys{});
            DrawMatchFrame(*g, w->Pics);
            CopySurface(w->Pics.PicMain, w->Pics.PicBack, RasterOp::SrcCopy);
            benchmark::DoNotOptimize(w->Pics.PicMain.Pixels.data());
        });
}
BENCHMARK(BM_FrameTimesBusyMatch)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The demo's matches, every frame drawn; only the frames of the kind asked for are timed.
void BM_FrameTimesDemoMatch(benchmark::State& state) {
    const auto kind = static_cast<MatchKind>(state.range(0));
    auto w = std::make_unique<Form1>();
    auto glyphs = SetUpBenchWindow(*w);
    auto g = std::make_unique<GameState>();
    SetDefaultGameState(*g);
    SeedRandom(*g, 99);
    DemoRun run;
    StartDemoRun(*g, run);
    auto kindOf = [&] {
        const uint8_t next = g->StartCountdown > 0 ? static_cast<uint8_t>(g->StartCountdown - 1) : 0;
        return next > 100 ? MatchKind::Ready : next > 0 ? MatchKind::Go : MatchKind::Play;
    };
    auto frame = [&] {
        StepDemoFrame(*g, run);
        DrawMatchFrame(*g, w->Pics);
        CopySurface(w->Pics.PicMain, w->Pics.PicBack, RasterOp::SrcCopy);
        benchmark::DoNotOptimize(w->Pics.PicMain.Pixels.data());
    };
    TimeFrames(
        state,
        [&] {
            while (run.MatchOver || kindOf() != kind) frame();
        },
        frame);
}
BENCHMARK(BM_FrameTimesDemoMatch)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMicrosecond);

// 0 title (both records pages in turn), 1 setup (both pages), 2 banner (every step of a
// captioned one), 3 tile wipe (every step onto the title), each with its copy to PicMain.
void BM_FrameTimesScreen(benchmark::State& state) {
    ScreensBenchWindow s;
    Pictures& pics = s.W->Pics;
    const int kind = static_cast<int>(state.range(0));
    int i = 0;
    TimeFrames(
        state, [] {},
        [&] {
            switch (kind) {
                case 0: DrawTitleScreen(*s.G, pics, 0, 0, static_cast<uint8_t>(i % 2)); break;
                case 1: DrawSingleGameSetup(*s.G, pics, static_cast<uint8_t>(i % 2), 0); break;
                case 2:
                    DrawBannerFrame(*s.G, pics, static_cast<int16_t>(i % (BannerLength + 1)), BannerFreeStage);
                    CopySurface(pics.PicMain, pics.PicBack, RasterOp::SrcCopy);
                    break;
                default:
                    DrawTileWipeFrame(*s.G, pics, static_cast<int16_t>(i % (TileWipeLength + 1)), WipeToTitle);
                    CopySurface(pics.PicMain, pics.PicBack, RasterOp::SrcCopy);
                    break;
            }
            ++i;
            benchmark::DoNotOptimize(pics.PicMain.Pixels.data());
        });
}
BENCHMARK(BM_FrameTimesScreen)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
