#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "state/game_state.h"
#include "physics/geometry.h"
#include "physics/numbers.h"

namespace {

PlayerRecord At(float x, float y) {
    PlayerRecord r;
    r.X = x;
    r.Y = y;
    return r;
}

TEST(GeometryClamps, TiesReturnTheFirstArgument) {
    // -0 and +0 compare equal, so the sign shows which argument came back.
    EXPECT_TRUE(std::signbit(MinSingle(-0.0f, 0.0f)));
    EXPECT_TRUE(std::signbit(MaxSingle(-0.0f, 0.0f)));
    EXPECT_EQ(MinSingle(3, 3), 3);
    EXPECT_EQ(MinSingle(4, 3), 3);
    EXPECT_EQ(MaxSingle(2, 3), 3);
    EXPECT_EQ(NonZero(0), 0.01f);
    EXPECT_EQ(NonZero(-2), -2);
}

TEST(GeometryDistance, UsesThePlainPositions) {
    EXPECT_FLOAT_EQ(DistanceBetween(At(0, 0), At(3, 4)), 5);
    // Touching across the wrap does not count.
    EXPECT_FLOAT_EQ(DistanceBetween(At(-5, 142), At(305, 142)), 310);
}

TEST(GeometryAngle, BearingFromPTowardQ) {
    struct Case {
        float qx, qy, expected;
    } cases[] = {
        {110, 100, 90},  {90, 100, 270},  {100, 90, 0},    {100, 110, 180}, {110, 110, 135},
        {90, 90, 315},   {100, 100, 270},                   // coincident
        {100, 99, 359},  {100, 101, 181},                   // shared x: the 0.01 stand-in
        {100, 98.8f, 0}, {100, 98.9f, 359},                 // the formula's own threshold lies near 1.146
    };
    for (const Case& c : cases)
        EXPECT_EQ(AngleBetween(At(100, 100), At(c.qx, c.qy)), c.expected) << "toward " << c.qx << "," << c.qy;
}

TEST(GeometryWrap, ShorterWayRoundUnlessClosed) {
    struct Case {
        float a, b;
        uint8_t sideWalls;
        float expected;
    } cases[] = {
        {300, 4, 0, 20},     {300, 4, 1, -296},  {4, 300, 0, -20},  {0, 158, 0, 158},
        {0, 159, 0, -157},   {75, 50, 0, -25},   {75, 250, 0, -141}, {75, 250, 1, 175},
        // A left operand far left of the field: its remainder stays negative, so the
        // difference can exceed the field and one wrap does not bring it back.
        {-258, 242, 0, 184}, {-258, 242, 1, 500}, {-258, 300, 0, 242},
        {-3.5f, 10, 0, 14},  // round(4.5) is 4, halves to even
    };
    auto g = std::make_unique<GameState>();
    for (const Case& c : cases) {
        g->SideWalls = c.sideWalls;
        EXPECT_EQ(WrapDeltaX(*g, c.a, c.b), c.expected) << c.a << " to " << c.b << " walls " << int(c.sideWalls);
    }
}

TEST(GeometryFramesToLand, CountsFreeFallFrames) {
    auto g = std::make_unique<GameState>();
    g->Segments[0].Top = 150;
    g->Segments[1].Top = 100;
    struct Case {
        float y, vy;
        uint8_t s;
        int expected;
    } cases[] = {
        {122, 0, 0, 26},   // bottom 20 above: 25 frames fall only 19.5
        {72, 0, 1, 26},    // the segment index picks the top
        {132, 1, 0, 8},    // 10 above at 1 pixel per frame
        {142, 0, 0, 1},    // already there: at least one
        {300, 0, 0, 1},    // below it
    };
    for (const Case& c : cases) {
        PlayerRecord f = At(100, c.y);
        f.VY = c.vy;
        EXPECT_EQ(FramesToLand(*g, f, c.s), c.expected) << "y " << c.y << " vy " << c.vy;
    }
}

TEST(GeometryFramesToLand, StopsAtTheCounterLimit) {
    auto g = std::make_unique<GameState>();
    g->Segments[0].Top = 150;
    PlayerRecord f = At(100, std::nanf(""));
    EXPECT_EQ(FramesToLand(*g, f, 0), 32767);
}

TEST(GeometryNumbers, RoundingIntoSixteenBits) {
    EXPECT_EQ(RoundToInt16(172.5), 172);
    EXPECT_EQ(RoundToInt16(-2.5), -2);
    EXPECT_EQ(RoundToInt16(1e9), 32767);
    EXPECT_EQ(RoundToInt16(-1e9), -32768);
}

}  // namespace

// The written-out unit vectors are the library's own values, so play keeps its bits; a
// bearing that is not whole still goes through the library.
TEST(GeometryNumbers, BearingVectorsAreTheLibrarysValues) {
    for (int b = 0; b < 360; ++b) {
        const double radians = (b - 90) / DegreesPerRadian;
        EXPECT_EQ(BearingCos(b), std::cos(radians)) << "bearing " << b;
        EXPECT_EQ(BearingSin(b), std::sin(radians)) << "bearing " << b;
    }
    for (double b : {-1.0, 359.5, 360.0, 721.0, 45.25}) {
        EXPECT_EQ(BearingCos(b), std::cos((b - 90) / DegreesPerRadian)) << "bearing " << b;
        EXPECT_EQ(BearingSin(b), std::sin((b - 90) / DegreesPerRadian)) << "bearing " << b;
    }
    EXPECT_EQ(BearingCos(90), 1.0);
    EXPECT_EQ(BearingSin(90), 0.0);
}
