// The match code's fast paths against the library calls and loops they stand in for, bit for
// bit: a compiler flag such as -ffast-math, or a slip in a cache, would change how matches play.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "state/game_state.h"
#include "physics/field.h"
#include "physics/geometry.h"
#include "physics/impact_groups.h"
#include "physics/match_locals.h"
#include "physics/movement.h"
#include "physics/numbers.h"
#include "physics/stage_collision.h"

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

// Whole numbers stand in for the rounding and the remainder wherever a zero's sign is lost
// afterwards, as in the predicted landing x.
TEST(FastPaths, WholeNearestRemainderIsFmodOfNearbyint) {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> wide(-1073741823.0, 1073741823.0), near(-2000, 2000);
    for (int i = 0; i < 1000000; ++i) {
        const double v = i % 3 == 0 ? wide(rng) : i % 3 == 1 ? near(rng) : std::floor(near(rng)) + 0.5;
        ASSERT_EQ(static_cast<double>(WholeNearest(v) % 316), std::fmod(std::nearbyint(v), 316)) << v;
    }
    for (double v : {0.5, -0.5, 1.5, -1.5, 315.5, -315.5, 316.5, 1073741823.5, -1073741823.5})
        EXPECT_EQ(static_cast<double>(WholeNearest(v) % 316), std::fmod(std::nearbyint(v), 316)) << v;
}

// A wall's mirror image comes into the field as the library's rounding and remainder bring it.
TEST(FastPaths, WrapIntoFieldIsFmodOfNearbyint) {
    auto byTheRules = [](double x) { return std::fmod(std::nearbyint(x + 324), 316) - 8; };
    std::vector<double> xs = {-324, -324.5, -323.5, -8, -8.5, -7.5, 0, -0.0, 307.5, 308, 308.5, 631.5, -640.5,
                              1073741499.5, 1073741500.5, -1073742148.5, 4e9, -4e9, 1e300, Inf, -Inf, std::nan("")};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> near(-1000, 1000), wide(-2e9, 2e9);
    std::uniform_int_distribution<int> whole(-1000, 1000);
    for (int i = 0; i < 1000000; ++i) xs.push_back(i % 3 == 0 ? near(rng) : i % 3 == 1 ? whole(rng) + 0.5 : wide(rng));
    for (double x : xs) ASSERT_EQ(Bits(WrapIntoField(x)), Bits(byTheRules(x))) << std::hexfloat << x;
}

// The wrap distance as the rules give it, with the library's rounding and remainder.
float WrapDeltaXByTheRules(uint8_t sideWalls, float a, float b) {
    double d = std::fmod(std::nearbyint(static_cast<double>(b) + 8), 316) -
               std::fmod(std::nearbyint(static_cast<double>(a) + 8), 316);
    if (sideWalls == 0) {
        if (d > 158)
            d -= 316;
        else if (d < -158)
            d += 316;
    }
    return static_cast<float>(d);
}

TEST(FastPaths, WrapDeltaXIsTheRulesInWholeNumbers) {
    auto g = std::make_unique<GameState>();
    // Halves around the rounding, the ±158 ties, whole turns of 316 and signed zeros on
    // either side of them, the ends of the integer path and the non-finite values.
    std::vector<float> edges = {0.0f, -0.0f, -8, -8.5f, -7.5f, -8.25f, -324, -324.5f, 308, 307.5f, 150, 150.5f,
                                -166, -166.5f, 474, 474.5f, 1073741800.0f, 1073741824.0f, -1073741824.0f,
                                3e9f, -3e9f, 1e30f, std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::nanf("")};
    for (int k = -4; k <= 4; ++k)
        for (float off : {-8.5f, -8.0f, -7.5f, -0.5f, 0.5f, 150.0f, 150.5f, 151.5f, 149.5f})
            edges.push_back(static_cast<float>(316 * k) + off);
    for (uint8_t walls : {0, 1}) {
        g->SideWalls = walls;
        for (float a : edges)
            for (float b : edges)
                ASSERT_EQ(std::bit_cast<uint32_t>(WrapDeltaX(*g, a, b)),
                          std::bit_cast<uint32_t>(WrapDeltaXByTheRules(walls, a, b)))
                    << a << " to " << b << " walls " << int(walls);
    }
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> field(-400, 700), far(-300000, 300000);
    std::uniform_int_distribution<int> whole(-700, 700);
    for (int i = 0; i < 2000000; ++i) {
        g->SideWalls = static_cast<uint8_t>(i % 2);
        // Whole and half positions, where the rounding and the ties decide, and wide drifts.
        const int kind = i % 4;
        const float a = kind == 0 ? field(rng) : kind == 1 ? whole(rng) + 0.5f : kind == 2 ? far(rng) : whole(rng);
        const float b = i % 3 == 0 ? field(rng) : i % 3 == 1 ? static_cast<float>(whole(rng)) : a + whole(rng) * 0.5f;
        ASSERT_EQ(std::bit_cast<uint32_t>(WrapDeltaX(*g, a, b)),
                  std::bit_cast<uint32_t>(WrapDeltaXByTheRules(g->SideWalls, a, b)))
            << a << " to " << b << " walls " << int(g->SideWalls);
    }
}

// The closed form gives the walk's count or owns that it cannot tell; it must tell nearly
// always, or the walk it stands in for is still what runs. The edge cases are tops right
// next to the walk's own positions, where a rounding of the walk decides.
TEST(FastPaths, FallCountInClosedFormIsTheWalks) {
    auto g = std::make_unique<GameState>();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> y(-600, 340), vy(-12, 12);
    std::uniform_int_distribution<int> top(-300, 400), jump(0, 110), offset(-3, 3);
    long told = 0, asked = 0;
    auto check = [&](float y0, float vy0, int16_t t) {
        g->Segments[0].Top = t;
        PlayerRecord f;
        f.Y = y0;
        f.VY = vy0;
        const int16_t n = CountFallFrames(y0, vy0, t);
        // Bounds shared with a deeper floor are wider: they may tell less, never otherwise.
        const double reach = std::fabs(t - 8.0) + (asked % 3 == 0 ? 0.0 : asked % 3 == 1 ? 40.0 : 700.0);
        const int16_t shared = CountFallFrames(BoundFall(y0, vy0, reach), t);
        ++asked;
        if (n == 0 && shared == 0) return;
        const int16_t walked = FramesToLand(*g, f, 0);
        if (n != 0) {
            ++told;
            ASSERT_EQ(n, walked) << "y " << y0 << " vy " << vy0 << " top " << t;
        }
        if (shared != 0) {
            ASSERT_EQ(shared, walked) << "y " << y0 << " vy " << vy0 << " top " << t << " reach " << reach;
        }
    };
    for (int i = 0; i < 300000; ++i) {
        // Starts as play makes them: standing, jumping, falling from rest, and any at all.
        float y0, vy0;
        switch (i % 4) {
            case 0: y0 = static_cast<float>(top(rng) - 8); vy0 = 0; break;
            case 1: y0 = y(rng); vy0 = static_cast<float>(-3.3 + 0.06 * jump(rng)); break;
            case 2: y0 = y(rng); vy0 = 0.06f; break;
            default: y0 = y(rng); vy0 = vy(rng); break;
        }
        check(y0, vy0, static_cast<int16_t>(top(rng)));
        // The walk's own positions, rounded either way to a top.
        float wy = y0, wv = vy0;
        const int walk = 1 + static_cast<int>(rng() % 150);
        for (int k = 0; k < walk; ++k) {
            wv = static_cast<float>(wv + 0.06);
            wy = static_cast<float>(static_cast<double>(wy) + wv);
        }
        if (std::fabs(wy) < 30000) {
            const double at = wy + 8.0;
            check(y0, vy0, static_cast<int16_t>(std::floor(at) + offset(rng) % 2));
            check(y0, vy0, static_cast<int16_t>(std::ceil(at)));
        }
    }
    for (float y0 : {0.0f, -0.0f, 142.0f, 1e5f, -1e5f, 99999.0f, std::nanf(""),
                     std::numeric_limits<float>::infinity()})
        for (float vy0 : {0.0f, -0.0f, 1e-30f, -1e-30f, -0.06f, 0.06f, -3.3f, 99.0f, -99.0f, 150.0f, std::nanf("")})
            for (int16_t t : {int16_t(-32768), int16_t(-300), int16_t(0), int16_t(150), int16_t(32767)})
                check(y0, vy0, t);
    EXPECT_GT(told, asked * 99 / 100) << told << " of " << asked;
}

// One path asked for every floor, in any order (its bounds widen for a deeper one) and with
// starts that come back, gives FramesToLand's count each time; long, hanging and NaN falls
// included.
TEST(FastPaths, SharedFallPathCountsAsFramesToLand) {
    auto g = std::make_unique<GameState>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> y(-600, 340), vy(-12, 12);
    std::uniform_int_distribution<int> top(-300, 400);
    const float starts[][2] = {{142, 0}, {-3000, -8}, {100, -30}, {std::nanf(""), 0}, {100, std::nanf("")},
                               {-std::numeric_limits<float>::infinity(), 0}, {1e30f, -1e30f}};
    for (int pass = 0; pass < 30000; ++pass) {
        // Floors at one height, as most stages have them, now and then.
        for (int s = 0; s < MaxSegments; ++s)
            g->Segments[s].Top = s > 0 && rng() % 3 == 0 ? g->Segments[rng() % s].Top : static_cast<int16_t>(top(rng));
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

// The look-ahead for one floor as the rules give it: the walked fall, the library's rounding
// and remainders, every condition in its order.
void LookAheadByTheRules(GameState& g, MatchLocals& m, int p, uint8_t s) {
    PlayerRecord& f = g.Players[p];
    const StageSegment& seg = g.Segments[s];
    const double L = seg.Left, R = seg.Left + seg.Width, T = seg.Top;
    const double vx = f.VX;
    const int k = f.HasCollided * f.ComStrength;
    if (k == 0 || (k == 1 && f.VY > 1.5))
        m.Drift = static_cast<float>(FramesToLand(g, f, s) * vx);
    else
        m.Drift = static_cast<float>(4 * vx * vx + 2 * vx);
    const double px = std::fmod(std::nearbyint(m.Drift + static_cast<double>(f.X) + 324), 316) - 8.0;
    if (f.Y + 8.0 <= T && L < px && px < R && f.LandingForecast != 3) {
        f.LandingForecast = 1;
        if (f.Y + 16.0 <= T && f.Ground != 0) f.LandingForecast = 3;
    } else if (px < L && f.X + 8.0 > R && f.Y + 8.0 <= T && vx < 0 && f.LandingForecast == 0) {
        f.LandingForecast = 2;
    } else if (px + 16 > R && f.X - 8.0 < L && f.Y + 8.0 <= T && vx > 0 && f.LandingForecast == 0) {
        f.LandingForecast = 2;
    }
    const float landing = static_cast<float>(m.Drift + static_cast<double>(f.X));
    const float dL = WrapDeltaXByTheRules(g.SideWalls, landing, static_cast<float>(L));
    const float dR = WrapDeltaXByTheRules(g.SideWalls, landing, static_cast<float>(R));
    const float mid = WrapDeltaXByTheRules(g.SideWalls, landing, static_cast<float>(L + seg.Width / 2.0));
    if (static_cast<double>(f.Y) + f.VY < T &&
        (f.NearEdge == 255 || (std::fabs(dR) >= std::fabs(dL) && std::fabs(f.NearEdgeDist) >= std::fabs(dL)))) {
        f.NearEdge = static_cast<uint8_t>(2 * s);
        f.NearEdgeDist = dL;
        f.NearEdgeDX = mid;
    }
    if (f.Y + 8.0 < T &&
        (f.NearEdge == 255 || (std::fabs(dR) < std::fabs(dL) && std::fabs(f.NearEdgeDist) >= std::fabs(dR)))) {
        f.NearEdge = static_cast<uint8_t>(2 * s + 1);
        f.NearEdgeDist = dR;
        f.NearEdgeDX = mid;
    }
}

// The look-ahead over every floor of a stage pass, sharing one fall, leaves what the rules
// leave: fighters above, beside, below and on floors, crude and walked drifts, drifts far off
// the field where whole numbers no longer serve, and NaNs.
TEST(FastPaths, LookAheadIsTheRules) {
    auto fast = std::make_unique<GameState>();
    auto plain = std::make_unique<GameState>();
    MatchLocals fm, pm;
    std::mt19937 rng(10);
    std::uniform_real_distribution<float> x(-20, 330), y(-100, 200), v(-9, 9);
    std::uniform_int_distribution<int> left(-10, 300), top(-20, 200), width(1, 200), forecast(0, 3);
    const float odd[] = {std::nanf(""), 3e9f, -3e9f, 1e38f, std::numeric_limits<float>::infinity(), 0.0f, -0.0f};
    auto pick = [&](float usual) { return rng() % 40 == 0 ? odd[rng() % 7] : usual; };
    for (int pass = 0; pass < 100000; ++pass) {
        fast->SideWalls = static_cast<uint8_t>(rng() % 2);
        const int floors = 1 + static_cast<int>(rng() % 5);
        for (int s = 0; s < floors; ++s) {
            StageSegment& seg = fast->Segments[s];
            seg.Left = static_cast<int16_t>(left(rng));
            seg.Top = s > 0 && rng() % 3 == 0 ? fast->Segments[s - 1].Top : static_cast<int16_t>(top(rng));
            seg.Width = static_cast<int16_t>(width(rng));
            seg.Height = 1;
        }
        PlayerRecord& f = fast->Players[0];
        const int kind = static_cast<int>(rng() % 3);
        f.X = pick(kind == 2 ? static_cast<float>(left(rng)) + 0.5f : x(rng));
        f.Y = kind == 0 ? static_cast<float>(fast->Segments[0].Top - 8) : pick(y(rng));
        f.VX = pick(kind == 1 ? static_cast<float>(std::nearbyint(v(rng))) : v(rng));
        f.VY = kind == 0 ? 0.0f : pick(static_cast<float>(-3.3 + 0.06 * (rng() % 150)));
        f.Ground = static_cast<uint8_t>(kind == 0 ? 1 : rng() % 2);
        f.HasCollided = static_cast<uint8_t>(rng() % 2);
        f.ComStrength = static_cast<uint8_t>(rng() % 3);
        f.LandingForecast = static_cast<uint8_t>(forecast(rng));
        f.NearEdge = rng() % 2 ? 255 : static_cast<uint8_t>(rng() % 10);
        f.NearEdgeDist = rng() % 2 ? 255.0f : v(rng) * 20;
        f.NearEdgeDX = v(rng) * 20;
        *plain = *fast;
        fm = pm = MatchLocals{};
        FallPath fall;
        for (int s = 0; s < floors; ++s) {
            LookAheadOnFloor(*fast, fm, 0, static_cast<uint8_t>(s), fall);
            LookAheadByTheRules(*plain, pm, 0, static_cast<uint8_t>(s));
            const PlayerRecord &a = fast->Players[0], &b = plain->Players[0];
            ASSERT_EQ(std::bit_cast<uint32_t>(fm.Drift), std::bit_cast<uint32_t>(pm.Drift)) << pass << " floor " << s;
            ASSERT_EQ(a.LandingForecast, b.LandingForecast) << pass << " floor " << s;
            ASSERT_EQ(a.NearEdge, b.NearEdge) << pass << " floor " << s;
            ASSERT_EQ(std::bit_cast<uint32_t>(a.NearEdgeDist), std::bit_cast<uint32_t>(b.NearEdgeDist)) << pass;
            ASSERT_EQ(std::bit_cast<uint32_t>(a.NearEdgeDX), std::bit_cast<uint32_t>(b.NearEdgeDX)) << pass;
        }
    }
}

// Walls at rest skip the slide's arithmetic; every other speed slows as the rule says.
TEST(FastPaths, SlidingWallsSlowAsTheRuleSays) {
    auto g = std::make_unique<GameState>();
    MatchLocals m;
    const float speeds[] = {0.0f, -0.0f, 1e-40f, -1e-40f, 0.075f, -0.075f, 0.07f, -0.07f, 3.0f, -3.0f,
                            std::nanf(""), std::numeric_limits<float>::infinity()};
    g->StartCountdown = 200;  // before the start signal only the walls move
    g->Players[0].X = 1e6f;   // and the fighter is nowhere near them
    // Lefts off the field wrap whether the wall slides or not.
    for (float speed : speeds)
        for (int16_t width : {int16_t(1), int16_t(50)})
            for (int16_t start : {int16_t(100), int16_t(400), int16_t(-20)}) {
                g->SegmentCount = 1;
                StageSegment& seg = g->Segments[0];
                seg = StageSegment{};
                seg.Left = start;
                seg.Width = width;
                seg.Height = 1;
                seg.SlideSpeed = speed;
                const float slowed = speed < 0 ? static_cast<float>(std::min(speed + 0.075, 0.0))
                                               : static_cast<float>(std::max(speed - 0.075, 0.0));
                // A slid wall's Left is rounded, held to its field's range (a NaN to the bottom) and wrapped.
                const double moved = std::nearbyint(start + static_cast<double>(slowed));
                int16_t left = !(moved >= -32768) ? -32768 : moved > 32767 ? 32767 : static_cast<int16_t>(moved);
                if (left < -8) left = 308;
                if (left > 308) left = -8;
                if (width != 1) left = start;
                RunStagePass(*g, m, 0);
                EXPECT_EQ(std::bit_cast<uint32_t>(seg.SlideSpeed), std::bit_cast<uint32_t>(slowed)) << speed;
                EXPECT_EQ(seg.Left, left) << speed << " from " << start;
            }
}

// The bearings' formula with the library's arctangent and rounding.
float BearingOfSlopeByTheFormula(double slope, double turn) {
    return static_cast<float>(std::fmod(std::nearbyint(std::atan(slope) * DegreesPerRadian + 270 + turn), 360));
}

// Whole degrees read off the steps of the arctangent, wherever they are clear of a half
// degree; right at each half degree, to the last bits either way, the library decides.
TEST(FastPaths, BearingOfSlopeIsTheFormulas) {
    std::vector<double> slopes = {0.0, -0.0, 1e-300, -1e-300, 0x1p-7, -0x1p-7, 0x1p7, -0x1p7, 1e300, -1e300,
                                  Inf, -Inf, std::nan("")};
    for (int m = 0; m < 90; ++m) {
        const double step = std::tan((m + 0.5) * 3.14159265358979323846 / 180);
        for (double scale : {1.0, 1 + 1e-12, 1 - 1e-12, 1 + 1e-9, 1 - 1e-9, 1 + 2e-9, 1 - 2e-9}) {
            double v = step * scale;
            for (int ulp = 0; ulp < 3; ++ulp) v = std::nextafter(v, 0.0);
            for (int ulp = 0; ulp < 7; ++ulp, v = std::nextafter(v, Inf))
                for (double sign : {1.0, -1.0}) slopes.push_back(sign * v);
        }
    }
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> exponent(-12, 12);
    long decided = 0, random = 0;
    for (int i = 0; i < 1000000; ++i, ++random) {
        const double v = (i % 2 ? 1 : -1) * std::pow(2.0, exponent(rng));
        int d;
        if (FindArctangentDegrees(v, d)) ++decided;
        slopes.push_back(v);
    }
    for (double slope : slopes)
        for (double turn : {0.0, 180.0})
            ASSERT_EQ(std::bit_cast<uint32_t>(BearingOfSlope(slope, turn)),
                      std::bit_cast<uint32_t>(BearingOfSlopeByTheFormula(slope, turn)))
                << std::hexfloat << slope << " turn " << turn;
    EXPECT_GT(decided, random * 999 / 1000) << decided << " of " << random;
    // The bearing from one fighter to another goes the same way.
    std::uniform_real_distribution<float> pos(-20, 320);
    for (int i = 0; i < 100000; ++i) {
        PlayerRecord p, q;
        p.X = pos(rng), p.Y = pos(rng), q.Y = pos(rng);
        q.X = i % 5 == 0 ? p.X : pos(rng);  // a shared x takes the 0.01 stand-in
        const float dx = NonZero(static_cast<float>(static_cast<double>(p.X) - q.X));
        ASSERT_EQ(std::bit_cast<uint32_t>(AngleBetween(p, q)),
                  std::bit_cast<uint32_t>(BearingOfSlopeByTheFormula((static_cast<double>(p.Y) - q.Y) / dx,
                                                                     p.X < q.X ? 180 : 0)));
    }
}

// Level motion skips the arctangent; any other motion takes its bearing from the slope.
TEST(FastPaths, BearingOfLevelMotionIsTheFormulas) {
    auto byTheFormula = [](float vx, float vy) {
        const double c = vx > 0 ? 180 : 0;
        const double t = std::atan(static_cast<double>(vy) / NonZero(vx));
        return static_cast<float>(std::fmod(std::nearbyint(t * DegreesPerRadian + 270 + c), 360));
    };
    std::vector<float> vxs = {0.0f, -0.0f, 1e-40f, -1e-40f, 7.5f, -7.5f, 1e30f, std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), std::nanf("")};
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> speed(-10, 10);
    for (int i = 0; i < 100000; ++i) vxs.push_back(speed(rng));
    std::uniform_int_distribution<int> fallen(0, 200);
    for (float vx : vxs)
        // Speeds as a jump makes them, -3.3 plus whole frames of 0.06.
        for (float vy : {0.0f, -0.0f, speed(rng), static_cast<float>(-3.3 + 0.06 * fallen(rng))})
            ASSERT_EQ(std::bit_cast<uint32_t>(BearingOfMotion(vx, vy)), std::bit_cast<uint32_t>(byTheFormula(vx, vy)))
                << vx << "," << vy;
}

// The rings share one push per heading and power; slots of one group may still differ.
TEST(FastPaths, RingsAgeAsEachAloneWould) {
    auto g = std::make_unique<GameState>();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-50, 350), power(0, 16);
    std::uniform_int_distribution<int> heading(0, 359), life(0, 20);
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 30; ++i) {
            ImpactCircle& c = g->ImpactCircles[i];
            // Mostly whole groups, as they are started; now and then a slot of its own.
            if (i % 10 == 0 || rng() % 7 == 0) {
                c = ImpactCircle{pos(rng), pos(rng), static_cast<float>(heading(rng)), power(rng),
                                 static_cast<uint8_t>(life(rng)), 0};
            } else {
                c = g->ImpactCircles[i - 1];
            }
        }
        GameState expected = *g;
        for (int i = 0; i < 30; ++i) {
            ImpactCircle& c = expected.ImpactCircles[i];
            c.Shown = c.Life != 0;
            if (c.Life == 0) continue;
            c.Life = static_cast<uint8_t>(c.Life - 1);
            const double p = c.Power;
            c.CenterX = static_cast<float>(c.CenterX + BearingCos(c.Heading) * p * p / 20 / (i % 10 + 1));
            c.CenterY = static_cast<float>(c.CenterY + BearingSin(c.Heading) * p * p / 20 / (i % 10 + 1));
        }
        AgeImpactCircles(*g);
        for (int i = 0; i < 30; ++i) {
            const ImpactCircle &a = g->ImpactCircles[i], &b = expected.ImpactCircles[i];
            ASSERT_EQ(std::bit_cast<uint32_t>(a.CenterX), std::bit_cast<uint32_t>(b.CenterX)) << round << " slot " << i;
            ASSERT_EQ(std::bit_cast<uint32_t>(a.CenterY), std::bit_cast<uint32_t>(b.CenterY)) << round << " slot " << i;
            ASSERT_EQ(a.Life, b.Life);
            ASSERT_EQ(a.Shown, b.Shown);
        }
    }
}

}  // namespace
