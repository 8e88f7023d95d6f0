// The three switchable effects: afterimages, impact rings and wall impacts.
#include <gtest/gtest.h>

#include <cmath>

#include "physics/impact_groups.h"
#include "render/match_frame.h"
#include "render/render_fixture.h"

namespace {

using Effects = RenderTest;

TEST_F(Effects, AfterimageShadesRunFromNewestToOldest) {
    struct Case {
        int Fighter;
        int16_t SpawnTimer;
        int Index;
        Colour Fill, Outline;
    };
    const Case cases[] = {
        {0, 0, 0, RGB(200, 200, 255), RGB(200, 200, 200)},
        {0, 0, 9, RGB(245, 245, 255), RGB(245, 245, 245)},
        {1, 0, 0, RGB(255, 200, 200), RGB(200, 200, 200)},
        {1, 0, 9, RGB(255, 245, 245), RGB(245, 245, 245)},
        {0, 75, 0, RGB(200, 200, 255), RGB(200, 200, 200)},
        // Just entered: m = 15 lifts a and b by 30, a = 30, b = 85.
        {0, 90, 0, RGB(230, 230, 255), RGB(230, 230, 230)},
        {1, 90, 4, RGB(255, 250, 250), RGB(250, 250, 250)},
        {1, 100, 0, RGB(255, 250, 250), RGB(250, 250, 250)},
    };
    for (const Case& c : cases) {
        SetUp();
        G().DrawSettings = 1;
        for (int p = 0; p < 2; ++p) {
            G().Players[p].SpawnTimer = c.SpawnTimer;
            for (int k = 0; k < 10; ++k) {
                G().Players[p].TrailX[k] = static_cast<float>(20 + 28 * k);
                G().Players[p].TrailY[k] = static_cast<float>(60 + 60 * p);
            }
        }
        DrawFrame();
        const int x = 20 + 28 * c.Index, y = 60 + 60 * c.Fighter;
        EXPECT_EQ(At(x, y), Describe(c.Fill)) << "fighter " << c.Fighter << " index " << c.Index;
        EXPECT_EQ(At(x - 8, y), Describe(c.Outline)) << "fighter " << c.Fighter << " index " << c.Index;
    }
}

TEST_F(Effects, NewerAfterimagesCoverOlderOnesAndFighterZeroCoversFighterOne) {
    G().DrawSettings = 1;
    for (int p = 0; p < 2; ++p) {
        for (int k = 0; k < 10; ++k) {
            G().Players[p].TrailX[k] = static_cast<float>(100 + 4 * k);
            G().Players[p].TrailY[k] = 100;
        }
    }
    DrawFrame();
    EXPECT_EQ(At(100, 100), Describe(RGB(200, 200, 255)));  // fighter 0's newest on top
    EXPECT_EQ(At(143, 100), Describe(RGB(245, 245, 255)));  // only index 9 reaches here
}

TEST_F(Effects, AfterimagesWrapAcrossTheEdges) {
    G().DrawSettings = 1;
    G().Players[0].TrailX[0] = 310;  // only its copy at -6 is on the picture
    G().Players[0].TrailY[0] = 50;
    G().Players[0].TrailX[1] = -10;  // only its copy at 306
    G().Players[0].TrailY[1] = 100;
    G().Players[1].TrailX[0] = 311;
    G().Players[1].TrailY[0] = 150;
    DrawFrame();
    EXPECT_EQ(At(1, 50), Describe(RGB(200, 200, 255)));
    EXPECT_EQ(At(2, 50), Describe(RGB(200, 200, 200)));
    EXPECT_EQ(At(299, 100), Describe(RGB(205, 205, 255)));
    EXPECT_EQ(At(298, 100), Describe(RGB(205, 205, 205)));
    EXPECT_EQ(At(2, 150), Describe(RGB(255, 200, 200)));
    EXPECT_EQ(At(296, 150), Describe(Background));
}

struct RingCase {
    const char* Name;
    int Slot;
    uint8_t Owner;
    uint8_t LifeBefore;
    int16_t GroupSpawnTimer;
    float Power;     // heading 90: the ring drifts right by Power^2 / 20 / (k + 1)
    double Radius;   // a whole number, so that each of the five circles has its own pixel
    Colour Inner, Outer;
};

TEST_F(Effects, RingColoursAndRadiiFollowTheirAge) {
    const RingCase cases[] = {
        // First frame: t = 0.5, c = 12.5; the circles have radii 0, 0, 0, 1 and 2.
        {"first frame, owner 0", 10, 0, 20, 0, 0, 0, RGB(12, 12, 25), RGB(52, 52, 65)},
        {"first frame, owner 1", 20, 1, 20, 0, 0, 0, RGB(25, 12, 12), RGB(65, 52, 52)},
        // Last frame: t = 10; the middle is the background colour, the edges a shade bluer.
        {"last frame, owner 0", 10, 0, 1, 0, 0, 100, RGB(250, 250, 250), RGB(250, 250, 255)},
        {"last frame, owner 1", 20, 1, 1, 0, 0, 100, RGB(250, 250, 250), RGB(250, 250, 255)},
        // t = 5: c = 125.
        {"half way, owner 1", 20, 1, 11, 0, 0, 25, RGB(250, 125, 125), RGB(250, 165, 165)},
        {"half way, owner 0", 10, 0, 11, 0, 0, 25, RGB(125, 125, 250), RGB(165, 165, 255)},
        // A fighter still entering: 1.5 t^2 / (k + 1) + 4k.
        {"entering fighter, rank 5", 15, 0, 1, 30, 0, 45, RGB(250, 250, 250), RGB(250, 250, 255)},
        {"entering fighter, rank 1", 21, 1, 1, 80, 0, 79, RGB(250, 250, 250), RGB(250, 250, 255)},
        // A collision burst: t^2 / 10 x Power / (k + 1), centre moved by 0.8.
        {"collision, rank 0", 0, 0, 1, 0, 4, 40, RGB(250, 250, 250), RGB(250, 250, 255)},
        {"collision, rank 1", 1, 1, 11, 0, 4, 5, RGB(250, 125, 125), RGB(250, 165, 165)},
    };
    for (const RingCase& c : cases) {
        SetUp();
        W().Pics.PicBack.BackColor = Black;  // so that even a ring in the background colour shows
        ClearSurface(W().Pics.PicBack);
        W().Pics.PicBack.Fill = FillStyle::Transparent;
        G().Players[c.Slot < 20 ? 0 : 1].SpawnTimer = c.GroupSpawnTimer;
        const int first = c.Slot / 10 * 10;
        for (int i = first; i <= c.Slot; ++i)
            G().ImpactCircles[i] = ImpactCircle{150, 100, 90, c.Power, c.LifeBefore, c.Owner};
        // The smaller ranks drawn before the one looked at are moved out of the way.
        for (int i = first; i < c.Slot; ++i) G().ImpactCircles[i].CenterY = 1000;
        AgeImpactCircles(G());
        DrawImpactCircles(G(), W().Pics);
        const int k = c.Slot % 10;
        const int x = static_cast<int>(std::nearbyint(150 + c.Power * c.Power / 20 / (k + 1)));
        const int r = static_cast<int>(c.Radius);
        EXPECT_EQ(G().ImpactCircles[c.Slot].Life, c.LifeBefore - 1) << c.Name;
        EXPECT_EQ(At(x + r, 100), Describe(c.Inner)) << c.Name;
        EXPECT_EQ(At(x + r + 1, 100), Describe(c.Inner)) << c.Name;
        EXPECT_EQ(At(x + r + 2, 100), Describe(c.Outer)) << c.Name;
        EXPECT_EQ(At(x + r + 3, 100), Describe(Black)) << c.Name;
        if (r >= 3) {
            EXPECT_EQ(At(x + r - 2, 100), Describe(c.Outer)) << c.Name;
        }
        if (r >= 4) {
            EXPECT_EQ(At(x, 100), Describe(Black)) << c.Name << ": rings are not filled";
        }
    }
}

TEST_F(Effects, RingsDriftAlongTheirHeadingByRank) {
    for (int i = 0; i < 10; ++i) G().ImpactCircles[10 + i] = ImpactCircle{100, 80, 90, 10, 20, 0};
    for (int i = 0; i < 10; ++i) G().ImpactCircles[20 + i] = ImpactCircle{100, 80, 180, 10, 20, 1};
    for (int i = 0; i < 10; ++i) G().ImpactCircles[i] = ImpactCircle{100, 80, 270, 2, 5, 1};
    AgeImpactCircles(G());
    DrawImpactCircles(G(), W().Pics);
    // Power^2 / 20 / (k + 1): rank 0 moves 5 pixels, rank 4 one.
    EXPECT_FLOAT_EQ(G().ImpactCircles[10].CenterX, 105);
    EXPECT_FLOAT_EQ(G().ImpactCircles[14].CenterX, 101);
    EXPECT_NEAR(G().ImpactCircles[10].CenterY, 80, 1e-4);
    EXPECT_FLOAT_EQ(G().ImpactCircles[20].CenterY, 85);
    EXPECT_FLOAT_EQ(G().ImpactCircles[21].CenterY, 82.5f);
    EXPECT_FLOAT_EQ(G().ImpactCircles[0].CenterX, 99.8f);
    EXPECT_EQ(G().ImpactCircles[0].Life, 4);
}

TEST_F(Effects, ARingIsDrawnInItsLastFrameAndThenFree) {
    W().Pics.PicBack.BackColor = Black;
    ClearSurface(W().Pics.PicBack);
    W().Pics.PicBack.Fill = FillStyle::Transparent;
    G().ImpactCircles[20] = ImpactCircle{150, 100, 0, 0, 1, 1};
    AgeImpactCircles(G());
    DrawImpactCircles(G(), W().Pics);
    EXPECT_EQ(G().ImpactCircles[20].Life, 0);
    EXPECT_EQ(At(252, 100), Describe(RGB(250, 250, 255)));
    ClearSurface(W().Pics.PicBack);
    AgeImpactCircles(G());
    DrawImpactCircles(G(), W().Pics);
    EXPECT_EQ(G().ImpactCircles[20].Life, 0);
    EXPECT_EQ(CountColour(W().Pics.PicBack, Black, 0, 0, 299, 199), 300 * 200);
}

TEST_F(Effects, RingsWrapAcrossTheEdges) {
    W().Pics.PicBack.BackColor = Black;
    ClearSurface(W().Pics.PicBack);
    W().Pics.PicBack.Fill = FillStyle::Transparent;
    G().ImpactCircles[10] = ImpactCircle{300, 100, 0, 0, 11, 0};  // r 25: its copy at -16 reaches x 9
    AgeImpactCircles(G());
    DrawImpactCircles(G(), W().Pics);
    EXPECT_EQ(At(9, 100), Describe(RGB(125, 125, 250)));
    EXPECT_EQ(At(275, 100), Describe(RGB(125, 125, 250)));
}

struct WallCase {
    const char* Name;
    int Fighter;
    uint8_t FlashTimer;
    float ImpactSpeed;
    Colour Flash, Ripple;
    int Ripple1, Ripple2;  // offsets of the two ripple lines from the segment
};

TEST_F(Effects, WallImpactFlashAndRipplesOnFloorsAndWalls) {
    const WallCase floors[] = {
        // L 40: a = b = 0, all three lines on the floor, black.
        {"floor at L 40", 0, 40, 10, Black, Black, 0, 0},
        // L 30: a = b = 5; d1 = 1.25, d2 = 0.625.
        {"floor at L 30", 0, 30, 10, RGB(125, 125, 250), RGB(62, 62, 125), 1, -1},
        // L 20: a = b = 10, the flash reaches the background colour; d1 = 5, d2 = 2.5 -> 98.
        {"floor at L 20", 0, 20, 10, RGB(250, 250, 250), RGB(125, 125, 250), 5, -2},
        {"floor at L 20, fighter 1", 1, 20, 10, RGB(250, 250, 250), RGB(250, 125, 125), 5, -2},
        // L 1: a = 0.5, b = 19.5; d1 = 19.0125, d2 = 9.50625.
        {"floor at L 1", 1, 1, 10, RGB(25, 12, 12), RGB(250, 244, 244), 19, -10},
        {"floor at L 10, upward", 0, 10, -8, RGB(125, 125, 250), RGB(188, 188, 250), -9, 4},  // 104.5 -> 104
    };
    for (const WallCase& c : floors) {
        SetUp();
        G().DrawSettings = 4;
        AddSegment(50, 100, 200, 1);
        G().WallImpacts[c.Fighter] = WallImpact{0, c.ImpactSpeed, c.FlashTimer};
        DrawFrame();
        EXPECT_EQ(At(60, 100), Describe(c.Flash)) << c.Name;
        EXPECT_EQ(At(249, 100), Describe(c.Flash)) << c.Name;
        if (c.Ripple1 != 0) {
            EXPECT_EQ(At(60, 100 + c.Ripple1), Describe(c.Ripple)) << c.Name;
        }
        if (c.Ripple2 != 0) {
            EXPECT_EQ(At(249, 100 + c.Ripple2), Describe(c.Ripple)) << c.Name;
        }
        EXPECT_EQ(At(250, 100), Describe(Background)) << c.Name;
    }

    const WallCase walls[] = {
        {"wall at L 40", 1, 40, -10, Black, Black, 0, 0},
        // Both ripples on the side the sign of the speed gives: d1 -5, d2 -2.5 -> 98.
        {"wall at L 20", 1, 20, -10, RGB(250, 250, 250), RGB(250, 125, 125), -5, -2},
        {"wall at L 30, fighter 0", 0, 30, 20, RGB(125, 125, 250), RGB(62, 62, 125), 2, 1},
    };
    for (const WallCase& c : walls) {
        SetUp();
        G().DrawSettings = 4;
        AddSegment(100, 40, 1, 100);
        G().WallImpacts[c.Fighter] = WallImpact{0, c.ImpactSpeed, c.FlashTimer};
        DrawFrame();
        EXPECT_EQ(At(100, 40), Describe(c.Flash)) << c.Name;
        EXPECT_EQ(At(100, 139), Describe(c.Flash)) << c.Name;
        EXPECT_EQ(At(100, 140), Describe(Background)) << c.Name;
        if (c.Ripple1 != 0) {
            EXPECT_EQ(At(100 + c.Ripple1, 70), Describe(c.Ripple)) << c.Name;
        }
        if (c.Ripple2 != 0) {
            EXPECT_EQ(At(100 + c.Ripple2, 139), Describe(c.Ripple)) << c.Name;
        }
    }
}

TEST_F(Effects, WallImpactOnABlockOrAMissingSegmentDrawsNothing) {
    G().DrawSettings = 4;
    AddSegment(50, 100, 200, 4);  // neither a floor nor a wall
    G().WallImpacts[0] = WallImpact{0, 10, 20};
    G().WallImpacts[1] = WallImpact{200, 10, 20};  // no such segment
    DrawFrame();
    EXPECT_EQ(At(60, 100), Describe(Black));
    EXPECT_EQ(At(60, 105), Describe(Background));
    EXPECT_EQ(At(60, 98), Describe(Background));
}

TEST_F(Effects, FloorImpactsWrapWithTheirSegment) {
    G().DrawSettings = 4;
    AddSegment(250, 100, 100, 1);
    G().WallImpacts[0] = WallImpact{0, 10, 20};
    DrawFrame();
    EXPECT_EQ(At(20, 100), Describe(RGB(250, 250, 250)));
    EXPECT_EQ(At(20, 105), Describe(RGB(125, 125, 250)));
    EXPECT_EQ(At(40, 105), Describe(Background));
}

}  // namespace
