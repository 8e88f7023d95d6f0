/*
 * Times the drawing primitives of Surface alone, with no game state or window. Each benchmark
 * prepares its surface and fill once, outside the timed loop, and then repeats the same calls on
 * it. Nothing clears the picture between iterations, so later ones paint over the pixels already
 * there.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "game/platform/surface.h"

namespace {

// The impact-circle step at its busiest: three groups of ten rings in their last, largest
// frame (radius 100 / (k + 1)), five circles a ring, three wrap copies each.
void BM_ImpactRings(benchmark::State& state) {
    auto s = std::make_unique<Surface>();
    ClearSurface(*s);
    s->Fill = FillStyle::Transparent;
    const double centres[3][2] = {{150, 100}, {60.5, 150.25}, {280, 40}};
    for (auto _ : state) {
        for (int slot = 0; slot < 30; ++slot) {
            const int k = slot % 10;
            // Slot 23 is k = 3 of the third group: radius 25, centred at (290.5, 33.25) before the
            // wrap offset. With three copies of five circles for each of 30 slots, an iteration
            // makes 450 DrawCircle calls.
            const double r = 100.0 / (k + 1);
            const double* c = centres[slot / 10];
            for (double copy : {-316.0, 0.0, 316.0})
                for (int ring = -2; ring <= 2; ++ring)
                    DrawCircle(*s, c[0] + 3.5 * k + copy, c[1] - 2.25 * k, r + ring, RGB(250, 250, 250));
        }
        // Makes the compiler treat the pixels as read here, so the drawing can't be dropped as
        // unused work.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ImpactRings);

// The afterimage trail: 20 filled fighter circles, each with its two wrap copies.
void BM_TrailCircles(benchmark::State& state) {
    auto s = std::make_unique<Surface>();
    ClearSurface(*s);
    s->Fill = FillStyle::Solid;
    s->FillColor = RGB(200, 200, 250);
    for (auto _ : state) {
        for (int k = 0; k < 20; ++k)
            for (double copy : {-316.0, 0.0, 316.0})
                DrawCircle(*s, 5 + 14.7 * k + copy, 120 + 0.5 * k, 8, RGB(150, 150, 250));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TrailCircles);

// A banner ellipse far larger than the picture.
void BM_BannerEllipse(benchmark::State& state) {
    auto s = std::make_unique<Surface>();
    ClearSurface(*s);
    s->Fill = FillStyle::Solid;
    s->FillColor = Black;
    for (auto _ : state) {
        DrawCircle(*s, 150, 100, 448, White, 0.66);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BannerEllipse);

void BM_StageLines(benchmark::State& state) {
    auto s = std::make_unique<Surface>();
    ClearSurface(*s);
    for (auto _ : state) {
        // Horizontal lines shrinking from 60 pixels to 2, the first two starting left of the
        // picture at x = -20 and -9; the ten after them are vertical.
        for (int i = 0; i < 30; ++i) DrawLine(*s, -20 + 11 * i, 10 + 6 * i, 40 + 9 * i, 10 + 6 * i, Black);
        for (int i = 0; i < 10; ++i) DrawLine(*s, 20 + 25 * i, 0, 20 + 25 * i, 199, Black);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StageLines);

void BM_CopySurface(benchmark::State& state) {
    auto a = std::make_unique<Surface>(), b = std::make_unique<Surface>();
    // The argument is the numeric value of a RasterOp, so the registered 0, 1 and 2 depend on that
    // enum's order.
    const auto op = static_cast<RasterOp>(state.range(0));
    for (auto _ : state) {
        CopySurface(*a, *b, op);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySurface)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
