// The match code's fast paths against the library calls and loops they stand in for, bit for
// bit: a compiler flag such as -ffast-math, or a slip in a cache, would change how matches play.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

#include "game/game_state.h"
#include "physics/geometry.h"
#include "physics/numbers.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

// Halves, signed zeros, both sides of 2^52 and 2^31, and the non-finite values.
constexpr double EdgeValues[] = {0.0,  -0.0,   0.5,   -0.5, 1.5,  -1.5,  2.5,  -2.5, 0.49999999999999994,
                                 -0.3, 315.5, 316.5, -316, 316,  -632,  4503599627370495.5,
                                 4503599627370496.0, -4503599627370497.0, 2147483647.0, 2147483648.0,
                                 -2147483648.0, -2147483649.0, 1e300, Inf, -Inf, std::nan("")};

TEST(FastPaths, RoundHalfEvenIsNearbyint) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (double v : EdgeValues) EXPECT_EQ(Bits(RoundHalfEven(v)), Bits(std::nearbyint(v))) << v;
    for (int i = 0; i < 1000000; ++i) {
        // Every other value lands on a half, where the rounding rule shows.
        const double v = i % 2 ? wide(rng) : std::floor(wide(rng)) + 0.5;
        ASSERT_EQ(Bits(RoundHalfEven(v)), Bits(std::nearbyint(v))) << v;
    }
}

TEST(FastPaths, WholeRemainderIsFmod) {
    std::mt19937_64 rng(2);
    std::uniform_int_distribution<int64_t> whole(-5000000000, 5000000000);
    std::uniform_real_distribution<double> small(-2000, 2000);
    for (int m : {316, 360})
        for (double v : EdgeValues) EXPECT_EQ(Bits(WholeRemainder(v, m)), Bits(std::fmod(v, m))) << v << " mod " << m;
    for (int i = 0; i < 1000000; ++i) {
        const int m = i % 2 ? 316 : 360;
        const double v = i % 3 == 0 ? small(rng) : i % 3 == 1 ? std::nearbyint(small(rng)) : double(whole(rng));
        ASSERT_EQ(Bits(WholeRemainder(v, m)), Bits(std::fmod(v, m))) << v << " mod " << m;
    }
}

// One path asked for every floor, in any order and with starts that come back, gives
// FramesToLand's count each time; long, hanging and NaN falls included.
TEST(FastPaths, SharedFallPathCountsAsFramesToLand) {
    auto g = std::make_unique<GameState>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> y(-600, 340), vy(-12, 12);
    std::uniform_int_distribution<int> top(-300, 400);
    const float starts[][2] = {{142, 0}, {-3000, -8}, {100, -30}, {std::nanf(""), 0}, {100, std::nanf("")},
                               {-std::numeric_limits<float>::infinity(), 0}, {1e30f, -1e30f}};
    for (int pass = 0; pass < 30000; ++pass) {
        for (int s = 0; s < MaxSegments; ++s) g->Segments[s].Top = static_cast<int16_t>(top(rng));
        FallPath path;
        PlayerRecord f;
        for (int ask = 0; ask < 6; ++ask) {
            if (ask == 0 || rng() % 3 == 0) {
                const int pick = static_cast<int>(rng() % 200);
                f.Y = pick < 7 ? starts[pick][0] : y(rng);
                f.VY = pick < 7 ? starts[pick][1] : (pick % 4 == 0 ? 0.0f : vy(rng));
            }
            const auto s = static_cast<uint8_t>(rng() % (MaxSegments + 1));  // one past the end reads top 0
            ASSERT_EQ(path.FramesToLand(*g, f, s), FramesToLand(*g, f, s))
                << "y " << f.Y << " vy " << f.VY << " top " << (s < MaxSegments ? g->Segments[s].Top : 0);
        }
    }
}

}  // namespace
