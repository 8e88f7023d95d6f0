// The heads-up display: time, dash gauges, "Dash OK!", labels, points and arrows.
#include <gtest/gtest.h>

#include "render/match_frame.h"
#include "render/render_fixture.h"
#include "screens/text.h"

namespace {

using Hud = RenderTest;

const Colour Blue = RGB(0, 0, 255);
const Colour Red = RGB(255, 0, 0);

TEST(HudText, TimeReadsSecondsAndHundredthsOfSixtyFrames) {
    struct Case {
        int16_t FramesLeft;
        const char* Text;
    };
    // Whole seconds are frames / 60, and the remaining frames become hundredths rounded down: 7199
    // is 119 s and 59 frames, 59 x 100 / 60 = 98.3, so 98. The largest case, 30000 frames, still
    // fits int16_t.
    const Case cases[] = {
        {7200, "TIME 120.00"}, {7199, "TIME 119.98"}, {3630, "TIME 060.50"}, {299, "TIME 004.98"},
        {0, "TIME 000.00"},    {61, "TIME 001.01"},   {60000 / 2, "TIME 500.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatTimeText(c.FramesLeft), c.Text) << c.FramesLeft;
}

TEST(HudText, PointsCarryAPlusOnlyForGains) {
    EXPECT_EQ(FormatPointsText(15), "+15 pts.");
    EXPECT_EQ(FormatPointsText(-30), "-30 pts.");
    EXPECT_EQ(FormatPointsText(0), "0 pts.");
    EXPECT_EQ(FormatRestText(3), "Rest:3");
}

TEST_F(Hud, TimeTurnsRedInTheLastFiveSeconds) {
    struct Case {
        int16_t FramesLeft;
        Colour Shown, NotShown;
    };
    const Case cases[] = {{300, Black, RGB(250, 0, 0)}, {299, RGB(250, 0, 0), Black}, {0, RGB(250, 0, 0), Black}};
    for (const Case& c : cases) {
        SetUp();
        G().FramesLeft = c.FramesLeft;
        DrawFrame();
        EXPECT_GT(CountColour(W().Pics.PicBack, c.Shown, 110, 3, 220, 30), 20) << c.FramesLeft;
        // The whole picture is searched, so the frame must hold nothing else in the colour that is
        // not shown; that is why no segment, which would be black, is added here.
        EXPECT_EQ(CountColour(W().Pics.PicBack, c.NotShown, 0, 0, 299, 199), 0) << c.FramesLeft;
    }
}

TEST_F(Hud, TimeIsPrintedAtItsPlaceInBold) {
    G().FramesLeft = 3630;
    DrawHud(G(), W().Pics);
    for (auto [x, y] : PixelsOfText("TIME 060.50", 110, 3, 10, true).Full) ASSERT_EQ(At(x, y), Describe(Black));
}

// The length is (DashTimer - 200) / 2, held at 0 from below: 300 gives 50, 201 gives 0.5 and so 0.
// Both ends are drawn, so even length 0 leaves one column, at x 10 for fighter 0 and at x 290 for
// fighter 1, whose gauge is mirrored.
TEST_F(Hud, DashGaugesShrinkFromTheirEnds) {
    struct Case {
        int16_t DashTimer;
        int Length;
    };
    const Case cases[] = {{400, 100}, {300, 50}, {200, 0}, {150, 0}, {201, 0}, {202, 1}};
    for (const Case& c : cases) {
        SetUp();
        G().Players[0].DashTimer = c.DashTimer;
        G().Players[1].DashTimer = c.DashTimer;
        DrawHud(G(), W().Pics);
        EXPECT_EQ(At(10 + c.Length, 190), Describe(Blue)) << c.DashTimer;
        EXPECT_EQ(At(10 + c.Length, 195), Describe(Blue)) << c.DashTimer;
        EXPECT_EQ(At(11 + c.Length, 192), Describe(Background)) << c.DashTimer;
        EXPECT_EQ(At(10, 196), Describe(Background)) << c.DashTimer;
        EXPECT_EQ(At(9, 192), Describe(Background)) << c.DashTimer;
        EXPECT_EQ(At(290 - c.Length, 192), Describe(Red)) << c.DashTimer;
        EXPECT_EQ(At(289 - c.Length, 192), Describe(Background)) << c.DashTimer;
        EXPECT_EQ(At(291, 192), Describe(Background)) << c.DashTimer;
    }
}

TEST_F(Hud, DashOkShowsOnceTheTimerIsAtMost100) {
    struct Case {
        int16_t DashTimer;
        bool Shown;
    };
    const Case cases[] = {{100, true}, {0, true}, {101, false}, {200, false}};
    const TextPixels left = PixelsOfText("Dash OK!", 12, 187, 10, true);
    const TextPixels right = PixelsOfText("Dash OK!", 230, 187, 10, true);
    // An empty pixel list would let the blue check pass with nothing printed.
    ASSERT_FALSE(left.Full.empty());
    for (const Case& c : cases) {
        SetUp();
        G().Players[0].DashTimer = c.DashTimer;
        G().Players[1].DashTimer = c.DashTimer;
        DrawHud(G(), W().Pics);
        int blue = 0, red = 0;
        for (auto [x, y] : left.Full) blue += PixelAt(W().Pics.PicBack, x, y) == Blue;
        // The right gauge's remaining column at x 290 is red as well and would count as text. The
        // left gauge's column, x 10, is clear of its text, which starts at 12, so blue can be
        // counted exactly.
        for (auto [x, y] : right.Full) red += PixelAt(W().Pics.PicBack, x, y) == Red && x != 290;
        EXPECT_EQ(blue, c.Shown ? static_cast<int>(left.Full.size()) : 0) << c.DashTimer;
        EXPECT_EQ(red > 0, c.Shown) << c.DashTimer;
    }
}

TEST_F(Hud, RestLabelFadesWhileTheFighterEnters) {
    struct Case {
        int Fighter;
        int16_t SpawnTimer;
        Colour Expected;
    };
    // The own channel stays at 250 and the other two rise as (100 - SpawnTimer) x 4, capped at
    // 250: 80 gives 80, 75 gives 100, and 37 would give 252 and is capped.
    const Case cases[] = {
        {0, 100, RGB(0, 0, 250)},   {1, 100, RGB(250, 0, 0)},     {0, 80, RGB(80, 80, 250)},
        {1, 75, RGB(250, 100, 100)}, {0, 37, RGB(250, 250, 250)},  {0, 1, RGB(250, 250, 250)},
    };
    for (const Case& c : cases) {
        SetUp();
        // A label faded to 250, 250, 250 has the colour of the normal background, so black is put
        // behind it.
        W().Pics.PicBack.BackColor = Black;
        ClearSurface(W().Pics.PicBack);
        PlayerRecord& f = G().Players[c.Fighter];
        // The label sits at X - 20 and Y - 22; both halves round to the even number, one down and
        // one up.
        f.X = 100.5f;  // the label's x, 80.5, rounds to 80
        f.Y = 61.5f;   // and its y, 39.5, to 40
        f.SpawnTimer = c.SpawnTimer;
        f.Stocks = 4;
        DrawFighterLabels(G(), W().Pics, c.Fighter);
        for (auto [x, y] : PixelsOfText("Rest:4", 80, 40, 10, true).Full)
            ASSERT_EQ(At(x, y), Describe(c.Expected)) << "fighter " << c.Fighter << " at " << c.SpawnTimer;
    }
    SetUp();
    G().Players[0].X = 100;
    G().Players[0].Y = 60;
    DrawFighterLabels(G(), W().Pics, 0);  // SpawnTimer 0: no label
    EXPECT_EQ(CountColour(W().Pics.PicBack, Background, 0, 0, 299, 199), 300 * 200);
}

TEST_F(Hud, RestLabelWrapsWithItsFighter) {
    G().Players[1].X = 307;
    G().Players[1].Y = 60;
    G().Players[1].SpawnTimer = 100;
    DrawFighterLabels(G(), W().Pics, 1);
    auto expected = std::make_unique<Form1>(W());
    ClearSurface(expected->Pics.PicBack);
    PrintOnBack(expected->Pics, "Rest:3", 287, 38, RGB(250, 0, 0), 10);
    // The fighter's copy is at 307 - 316 = -9, and its label 20 further left.
    PrintOnBack(expected->Pics, "Rest:3", -29, 38, RGB(250, 0, 0), 10);
    // Without visible pixels from the copy, the comparison would also pass for a label that did
    // not wrap.
    ASSERT_GT(CountColour(expected->Pics.PicBack, RGB(250, 0, 0), 0, 38, 20, 60), 0) << "the copy must show";
    EXPECT_TRUE(expected->Pics.PicBack.Pixels == W().Pics.PicBack.Pixels);
}

// With T as the timer, x is 55 - T / 2 for fighter 0 and 180 + T / 2 for fighter 1, so the texts
// near 55 and 180 as T runs out. They fade like the rest label, by v = (100 - T) x 4.
TEST_F(Hud, PointsTextsSlideInFromTheirSidesRoundedDown) {
    // T 99: x = 55 - 49.5 and 180 + 49.5, rounded down to 5 and 229 (halves to even would
    // give 6 and 230); v = 4.
    for (int p = 0; p < 2; ++p) {
        G().Players[p].PointsDeltaTimer = 99;
        // At Y 60 no arrow is drawn that would disturb the comparison; the points keep to y 174
        // wherever the fighter is.
        G().Players[p].Y = 60;
    }
    G().Players[0].PointsDelta = 15;
    G().Players[1].PointsDelta = -15;
    DrawFighterLabels(G(), W().Pics, 0);
    DrawFighterLabels(G(), W().Pics, 1);
    auto expected = std::make_unique<Form1>(W());
    ClearSurface(expected->Pics.PicBack);
    PrintOnBack(expected->Pics, "+15 pts.", 5, 174, RGB(4, 4, 250), 10);
    PrintOnBack(expected->Pics, "-15 pts.", 229, 174, RGB(250, 4, 4), 10);
    EXPECT_TRUE(expected->Pics.PicBack.Pixels == W().Pics.PicBack.Pixels);

    // Timer 0 hides the text although PointsDelta is still 15.
    G().Players[0].PointsDeltaTimer = 0;
    G().Players[1].PointsDeltaTimer = 40;  // x 200, v 240
    ClearSurface(W().Pics.PicBack);
    DrawFighterLabels(G(), W().Pics, 0);
    DrawFighterLabels(G(), W().Pics, 1);
    ClearSurface(expected->Pics.PicBack);
    PrintOnBack(expected->Pics, "-15 pts.", 200, 174, RGB(250, 240, 240), 10);
    EXPECT_TRUE(expected->Pics.PicBack.Pixels == W().Pics.PicBack.Pixels);
}

TEST_F(Hud, ArrowShowsOnlyAboveTheTopEdge) {
    struct Case {
        int Fighter;
        float Y;
        bool Shown;
    };
    const Case cases[] = {{0, -3.5f, true}, {1, -3.5f, true}, {0, -3, false}, {1, -40, true}, {1, 0, false}};
    for (const Case& c : cases) {
        SetUp();
        PlayerRecord& f = G().Players[c.Fighter];
        f.X = 150;
        f.Y = c.Y;
        DrawFighterLabels(G(), W().Pics, c.Fighter);
        auto expected = std::make_unique<Form1>(W());
        ClearSurface(expected->Pics.PicBack);
        if (c.Shown) {
            const Colour pale = c.Fighter == 0 ? RGB(200, 200, 255) : RGB(255, 200, 200);
            // The pale copies lie one pixel to either side of the arrow at X - 6 and are printed
            // first; in the other order they would cover part of it.
            PrintOnBack(expected->Pics, "↑", 145, 0, pale, 12);
            PrintOnBack(expected->Pics, "↑", 143, 0, pale, 12);
            PrintOnBack(expected->Pics, "↑", 144, 0, c.Fighter == 0 ? Blue : Red, 12);
        }
        EXPECT_TRUE(expected->Pics.PicBack.Pixels == W().Pics.PicBack.Pixels) << "fighter " << c.Fighter << " at " << c.Y;
        // Two pictures without an arrow would match as well, so its own colour must also be found.
        EXPECT_EQ(CountColour(W().Pics.PicBack, c.Fighter == 0 ? Blue : Red, 0, 0, 299, 199) > 0, c.Shown);
    }
}

}  // namespace
