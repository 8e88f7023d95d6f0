// Frame composition: stage and wrap copies, bodies, the opening phases, the menu switches.
#include <gtest/gtest.h>

#include "game/state_dump.h"
#include "render/match_frame.h"
#include "render/render_fixture.h"

namespace {

using MatchFrame = RenderTest;

// A copy is drawn 316 pixels away, the picture's width of 300 plus 16, as 250 - 316 = -66 shows,
// so x 300..315 is a strip off the picture.
TEST_F(MatchFrame, SegmentsHangingOverAnEdgeShowAtTheOtherSide) {
    struct Case {
        const char* Name;
        int Left, Width;
        int InsideX, OverhangX, ClearX;  // on the line, on its wrapped overhang, between them
    };
    const Case cases[] = {
        {"over the right edge", 250, 100, 280, 20, 40},   // 250..349; its copy -66..33
        {"over the left edge", -40, 100, 30, 290, 270},   // -40..59; its copy 276..375
    };
    for (const Case& c : cases) {
        SetUp();
        AddSegment(c.Left, 120, c.Width, 1);
        DrawFrame();
        EXPECT_EQ(At(c.InsideX, 120), Describe(Black)) << c.Name;
        EXPECT_EQ(At(c.OverhangX, 120), Describe(Black)) << c.Name;
        EXPECT_EQ(At(c.ClearX, 120), Describe(Background)) << c.Name;
    }
}

TEST_F(MatchFrame, WallsAreVerticalLinesAndEmptySegmentsAreLeftOut) {
    AddSegment(100, 40, 1, 100);  // a wall, y 40..139
    AddSegment(200, 60, 0, 50);   // no width: would be a line running backwards
    AddSegment(220, 60, 30, 0);   // no height
    DrawFrame();
    EXPECT_EQ(At(100, 40), Describe(Black));
    EXPECT_EQ(At(100, 139), Describe(Black));
    EXPECT_EQ(At(100, 140), Describe(Background));
    // The searched area leaves a margin around both empty segments, as a backwards line could put
    // ink on either side. It starts at y 30 to stay under the time text, which can be black too.
    EXPECT_EQ(CountColour(W().Pics.PicBack, Black, 180, 30, 260, 120), 0);
}

// The fighter's own channel stays at 255 while the other two, and the grey outline, take
// SpawnTimer x 2.6: 50 gives 130, and 0 gives the full colour with a black outline. From 75 on the
// body is left out, so 74 is the palest one drawn.
TEST_F(MatchFrame, BodyColourFollowsSpawnTimer) {
    struct Case {
        int Fighter;
        int16_t SpawnTimer;
        Colour Fill, Outline;
    };
    const Case cases[] = {
        {0, 74, RGB(192, 192, 255), RGB(192, 192, 192)},  // 74 x 2.6 = 192.4
        {1, 74, RGB(255, 192, 192), RGB(192, 192, 192)},
        {0, 0, RGB(0, 0, 255), Black},
        {1, 0, RGB(255, 0, 0), Black},
        {0, 50, RGB(130, 130, 255), RGB(130, 130, 130)},
        {0, 75, Background, Background},  // not drawn at all
        {1, 75, Background, Background},
        {0, 100, Background, Background},
    };
    for (const Case& c : cases) {
        SetUp();
        G().DrawSettings = 0;
        PlayerRecord& f = G().Players[c.Fighter];
        f.X = 150;
        f.Y = 100;
        f.SpawnTimer = c.SpawnTimer;
        DrawFrame();
        EXPECT_EQ(At(150, 100), Describe(c.Fill)) << "fighter " << c.Fighter << " at " << c.SpawnTimer;
        EXPECT_EQ(At(158, 100), Describe(c.Outline)) << "fighter " << c.Fighter << " at " << c.SpawnTimer;
        EXPECT_EQ(At(150, 108), Describe(c.Outline)) << "fighter " << c.Fighter << " at " << c.SpawnTimer;
        EXPECT_EQ(At(159, 100), Describe(Background));
    }
}

// The bodies span x 137..153 and 147..163, so x 150 lies in both and x 140 in fighter 0's alone.
// Afterimages are stacked the other way round, with fighter 0 on top.
TEST_F(MatchFrame, FighterOneIsDrawnOverFighterZero) {
    G().DrawSettings = 0;
    G().Players[0].X = 145;
    G().Players[0].Y = 100;
    G().Players[1].X = 155;
    G().Players[1].Y = 100;
    DrawFrame();
    EXPECT_EQ(At(150, 100), Describe(RGB(255, 0, 0)));
    EXPECT_EQ(At(140, 100), Describe(RGB(0, 0, 255)));
}

TEST_F(MatchFrame, OnlyTheStageAndReadyShowUntilTheCountdownReaches100) {
    struct Case {
        uint8_t StartCountdown;
        bool PlayShown;
    };
    const Case cases[] = {{101, false}, {130, false}, {219, false}, {100, true}, {1, true}, {0, true}};
    for (const Case& c : cases) {
        SetUp();
        G().Players[0].X = 150;
        G().Players[0].Y = 180;  // below the overlays' text, inside a "GO!" band
        G().Players[0].DashTimer = 400;
        G().StartCountdown = c.StartCountdown;
        DrawFrame();
        const bool body = PixelAt(W().Pics.PicBack, 150, 180) == RGB(0, 0, 255);
        const bool gauge = PixelAt(W().Pics.PicBack, 60, 192) == RGB(0, 0, 255);
        EXPECT_EQ(body, c.PlayShown) << "countdown " << int(c.StartCountdown);
        EXPECT_EQ(gauge, c.PlayShown) << "countdown " << int(c.StartCountdown);
    }
}

TEST_F(MatchFrame, SwitchedOffEffectsAreNotDrawnAndRingsKeepTheirState) {
    for (PlayerRecord& p : G().Players) {
        for (int k = 0; k < 10; ++k) {
            p.TrailX[k] = 40;
            p.TrailY[k] = 60;
        }
    }
    for (int i = 10; i < 20; ++i) {
        G().ImpactCircles[i] = ImpactCircle{200, 60, 90, 4, 12, 0};
    }
    AddSegment(20, 150, 100, 1);
    G().WallImpacts[0] = WallImpact{0, 10, 20};
    // Bit 1 switches the afterimages, 2 the rings and 4 the wall impacts, so the 7 further down
    // turns all three on.
    G().DrawSettings = 0;
    DrawFrame();
    EXPECT_EQ(At(40, 60), Describe(Background)) << "afterimage";
    EXPECT_EQ(CountColour(W().Pics.PicBack, Background, 170, 30, 240, 90), 71 * 61) << "rings";
    EXPECT_EQ(At(60, 150), Describe(Black)) << "wall impact";
    EXPECT_EQ(G().ImpactCircles[10].Life, 12);
    // A drawn frame would have aged this ring to 11 and moved it right by 4 x 4 / 20 = 0.8, so
    // Life and CenterX together show that a ring stands still while switched off.
    EXPECT_FLOAT_EQ(G().ImpactCircles[10].CenterX, 200);
    EXPECT_EQ(W().Pics.PicBack.Fill, FillStyle::Solid);

    G().DrawSettings = 7;
    DrawFrame();
    EXPECT_NE(At(40, 60), Describe(Background)) << "afterimage";
    EXPECT_LT(CountColour(W().Pics.PicBack, Background, 170, 30, 240, 90), 71 * 61) << "rings";
    EXPECT_NE(At(60, 150), Describe(Black)) << "wall impact";
    EXPECT_EQ(G().ImpactCircles[10].Life, 11);
    // Rings are drawn with a transparent fill, which must be set back to solid afterwards, or the
    // bodies of the next frame would come out hollow.
    EXPECT_EQ(W().Pics.PicBack.Fill, FillStyle::Solid);
}

// The state sends one frame through many branches: SpawnTimer 90 gives a label, Y -10 an arrow,
// the points timer a text, and the wall impacts hit one floor and one wall.
TEST_F(MatchFrame, DrawingChangesNoGameStateButTheRings) {
    AddSegment(20, 150, 200, 1);
    AddSegment(240, 40, 1, 120);
    for (int p = 0; p < 2; ++p) {
        PlayerRecord& f = G().Players[p];
        f.X = 100 + 80 * p;
        f.Y = -10;
        f.SpawnTimer = 90;
        f.PointsDelta = 15;
        f.PointsDeltaTimer = 50;
        f.DashTimer = 300;
        G().WallImpacts[p] = WallImpact{static_cast<uint8_t>(p), 12, 30};
    }
    for (ImpactCircle& c : G().ImpactCircles) c = ImpactCircle{120, 90, 45, 3, 15, 1};
    G().StartCountdown = 50;
    GameState expected = G();
    DrawFrame();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(G().ImpactCircles[i].Life, 14);
        // Rings are meant to change, both in Life and in place, so the drawn ones replace the
        // copy's before the whole states are compared.
        expected.ImpactCircles[i] = G().ImpactCircles[i];
    }
    EXPECT_EQ(DumpStateJson(G(), W()), DumpStateJson(expected, W()));
}

}  // namespace
