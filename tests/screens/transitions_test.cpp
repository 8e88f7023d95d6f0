/*
 * Checks single frames of the tile wipe and the iris banner pixel by pixel, then whole transitions
 * by frame count, clock and early stop. A frame test puts a known picture on PicBack, draws one
 * frame over it in place and compares the result with a reference built here from prints, lines or
 * a screen drawn on a scratch form. Because the frame overwrites PicBack, the old picture has to
 * be put back before the next one. The playing tests run on the headless platform and read its
 * clock and present count beside the host's wait count. gtest builds a new fixture for each test,
 * but the cases looped over inside a test mostly share it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/pacing.h"
#include "game/script.h"
#include "screens/picture_checks.h"
#include "screens/screens.h"

namespace {

using TileWipeTest = ScreenTest;
using BannerTest = ScreenTest;
using PlayTransitionTest = ScreenTest;

// Positions, modulo the 10-pixel tile pitch, that a tile covers: offset 0 is a tile's corner.
using Offsets = std::set<int>;
// Tiles that touch or overlap, so nothing shows between them.
const Offsets AllOffsets{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

// Tile corners lie 5 before each multiple of 10, hence the + 5: x = 5 gives offset 0 and x = 12
// gives 7. Both axes must be covered, since a tile is a square and not a stripe.
bool Covered(const Offsets& o, int x, int y) { return o.count((x + 5) % 10) && o.count((y + 5) % 10); }

// Draws on a form of its own, so the PicLogo and PicBack under test keep what the wipe left on
// them. Null means the kind has no screen to uncover, and the caller then expects white.
std::unique_ptr<Surface> PictureOfKind(GameState& g, Form1& w, WipeKind kind) {
    auto scratch = std::make_unique<Form1>();
    InitForm(*scratch, w.Host.Os, w.Pics.Glyphs);
    switch (kind) {
        // The mode is reduced to 1, 2 or 3: GameMode 4 gives 4 % 10 % 3 + 1 = 2.
        case WipeToChosenMode: DrawTitleScreen(g, scratch->Pics, static_cast<uint8_t>(g.GameMode % 10 % 3 + 1), 1, 0); break;
        case WipeToTitle: DrawTitleScreen(g, scratch->Pics, 0, 1, 0); break;
        case WipeToSetup: DrawSingleGameSetup(g, scratch->Pics, 0, 1); break;
        case WipeToSetupSecondPage: DrawSingleGameSetup(g, scratch->Pics, 1, 1); break;
        default: return nullptr;
    }
    // The scratch form dies on return, so its PicLogo is copied into a surface the caller owns.
    auto s = PlainPicture();
    *s = scratch->Pics.PicLogo;
    return s;
}

// Where the tiles cover, the old picture stays; between them the kind's picture, or white.
TEST_F(TileWipeTest, TilesShrinkByOnePixelEveryTenSteps) {
    // A tile spans 11 pixels less step / 10 on a pitch of 10. Step 9 still takes off nothing, 55
    // takes 5 and leaves offsets 0 to 5, and 100 leaves the corner alone. -15 / 10 truncates to
    // -1, which makes the tiles larger, so they still cover everything.
    struct Case {
        int16_t Step;
        WipeKind Kind;
        uint8_t GameMode;
        Offsets Tiles;
    } cases[] = {
        {0, WipeToNothing, 0, AllOffsets},
        {0, WipeToTitle, 0, AllOffsets},  // the old picture untouched, the new one hidden
        {9, WipeToSetup, 0, AllOffsets},
        {-15, WipeToNothing, 0, AllOffsets},
        {55, WipeToNothing, 0, {0, 1, 2, 3, 4, 5}},
        {50, WipeToSetup, 0, {0, 1, 2, 3, 4, 5}},
        {100, WipeToNothing, 0, {0}},
        {109, WipeToSetupSecondPage, 0, {0}},
        {110, WipeToNothing, 0, {9, 0}},  // the corners cross: 2 pixels square again
        {110, WipeToTitle, 0, {9, 0}},
        {70, WipeToChosenMode, 4, {0, 1, 2, 3}},
        {100, static_cast<WipeKind>(7), 0, {0}},  // no picture for kinds above 6
    };
    for (const Case& c : cases) {
        g.GameMode = c.GameMode;
        // The pattern holds no white or black, so a kept pixel cannot pass for a blank or masked
        // one.
        auto old = PatternPicture();
        w.Pics.PicBack = *old;
        DrawTileWipeFrame(g, w.Pics, c.Step, c.Kind);
        auto picture = PictureOfKind(g, w, c.Kind);
        int wrong = 0;
        for (int y = 0; y < SurfaceHeight; ++y) {
            for (int x = 0; x < SurfaceWidth; ++x) {
                const Colour expected = Covered(c.Tiles, x, y) ? PixelAt(*old, x, y) : picture ? PixelAt(*picture, x, y) : White;
                // The count goes up on every mismatch, but only the first three are printed, to
                // keep a broken frame from flooding the log.
                if (PixelAt(w.Pics.PicBack, x, y) != expected && wrong++ < 3)
                    ADD_FAILURE() << "step " << c.Step << " kind " << +c.Kind << " at (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(wrong, 0) << "step " << c.Step << " kind " << +c.Kind;
        // PicLogo outlives the frame, so a fill colour changed for the white tiles must be back to
        // black for the next one.
        EXPECT_EQ(w.Pics.PicLogo.FillColor, Black);
    }
}

TEST_F(TileWipeTest, CaptionKindsPrintBetweenTheTiles) {
    struct Case {
        WipeKind Kind;
        std::string Text;
        double X, Y;
        int Size;
    } cases[] = {{WipeToStageNumber, "Stage 3", 50, 65, 48}, {WipeToFreeStage, "Free Stage", 40, 75, 36}};
    // Must match the number in the expected "Stage 3".
    g.StageNumber = 3;
    for (const Case& c : cases) {
        // On a black old picture the tiles show as black. At step 110 they hide 2 x 2 of every 10
        // x 10 pixels, which leaves 96 in 100 of the caption to compare.
        w.Pics.PicBack = *PlainPicture(Black);
        DrawTileWipeFrame(g, w.Pics, 110, c.Kind);
        auto caption = PlainPicture();
        PrintAll(*caption, {{c.Text, c.X, c.Y, RGB(200, 200, 200), c.Size}, {c.Text, c.X - 5, c.Y - 5, RGB(120, 120, 120), c.Size}}, false);
        DrawLine(*caption, 0, 60, 300, 60, RGB(120, 120, 120));
        DrawLine(*caption, 0, 135, 300, 135, RGB(120, 120, 120));
        // The tiles go on last, because they hide the prints and lines alike.
        for (int y = 0; y < SurfaceHeight; ++y)
            for (int x = 0; x < SurfaceWidth; ++x)
                if (Covered({9, 0}, x, y)) caption->Pixels[y * SurfaceWidth + x] = Black;
        EXPECT_EQ(RegionDiff(w.Pics.PicBack, *caption, WholePicture), "") << c.Text;
    }
}

// The reference of a banner at step 0: white, the caption's two prints and its lines, and
// the white iris of radius 0, which is still a dot at the centre.
std::unique_ptr<Surface> BannerCaption(const std::string& text, double x, double y, int size, std::vector<double> lines) {
    auto s = PlainPicture();
    // The darker print lies 5 pixels up and left over the lighter one, so their order matters:
    // text at (50, 65) gets its second print at (45, 60).
    PrintAll(*s, {{text, x, y, RGB(200, 200, 200), size}, {text, x - 5, y - 5, RGB(120, 120, 120), size}}, false);
    for (double ly : lines) DrawLine(*s, 0, ly, 300, ly, RGB(120, 120, 120));
    // This is pixel (150, 100), set after the prints and lines because the dot covers them.
    // Without a caption it is white already.
    if (!text.empty()) s->Pixels[100 * SurfaceWidth + 150] = White;
    return s;
}

TEST_F(BannerTest, StepZeroIsWhiteButTheCaptionAndStepHundredLeavesThePicture) {
    g.StageNumber = 4;
    struct Case {
        BannerKind Kind;
        std::string Text;
        double X, Y;
        int Size;
        std::vector<double> Lines;
    } cases[] = {
        {BannerStageNumber, "Stage 4", 50, 65, 48, {60, 135}},
        {BannerGameOver, "GAME OVER", 20, 80, 36, {130}},
        {BannerOvertime, "延長戦", 80, 80, 36, {130}},
        {BannerFreeStage, "Free Stage", 40, 75, 36, {60, 135}},
        {BannerAllClear, "ALL CLEAR!", 30, 75, 36, {60, 135}},
        {BannerNone, "", 0, 0, 12, {}},
        {static_cast<BannerKind>(6), "", 0, 0, 12, {}},
    };
    // Both ends of the banner start from the same old picture. Kind 6 has no caption and must look
    // like BannerNone.
    for (const Case& c : cases) {
        auto old = PatternPicture();
        w.Pics.PicBack = *old;
        DrawBannerFrame(g, w.Pics, 0, c.Kind);
        EXPECT_EQ(RegionDiff(w.Pics.PicBack, *BannerCaption(c.Text, c.X, c.Y, c.Size, c.Lines), WholePicture), "")
            << "step 0, kind " << +c.Kind;
        EXPECT_EQ(w.Pics.PicLogo.FillColor, Black);

        // The step 0 frame has whitened PicBack, so step 100 would have nothing left to uncover
        // without this.
        w.Pics.PicBack = *old;
        DrawBannerFrame(g, w.Pics, 100, c.Kind);
        EXPECT_EQ(RegionDiff(w.Pics.PicBack, *old, WholePicture), "") << "step 100, kind " << +c.Kind;
    }
}

// At step 50 b is 28 (27.8 rounded), so the iris is 112 pixels wide each side and 73.9 high.
TEST_F(BannerTest, IrisKeepsThePictureInsideAndWhitensOutside) {
    // The edges lie at x = 38 and 262 and at about y = 26 and 174. The probes stand some four
    // pixels to either side, so the exact rounding of the ellipse does not decide the result.
    struct Case {
        int X, Y;
        bool Inside;
    } cases[] = {
        {150, 100, true}, {258, 100, true}, {42, 100, true},   {266, 100, false}, {34, 100, false},
        {150, 170, true}, {150, 30, true},  {150, 178, false}, {150, 22, false},  {0, 0, false},
    };
    for (BannerKind kind : {BannerNone, static_cast<BannerKind>(9)}) {
        auto old = PatternPicture();
        w.Pics.PicBack = *old;
        DrawBannerFrame(g, w.Pics, 50, kind);
        for (const Case& c : cases) {
            EXPECT_EQ(PixelAt(w.Pics.PicBack, c.X, c.Y), c.Inside ? PixelAt(*old, c.X, c.Y) : White)
                << "kind " << +kind << " at (" << c.X << ", " << c.Y << ")";
            // Without a caption the mask stays on PicLogo for whoever prints there next.
            EXPECT_EQ(PixelAt(w.Pics.PicLogo, c.X, c.Y), c.Inside ? Black : White) << "mask at (" << c.X << ", " << c.Y << ")";
        }
    }
}

TEST_F(BannerTest, CaptionShowsOnlyOutsideTheIris) {
    auto old = PatternPicture();
    w.Pics.PicBack = *old;
    DrawBannerFrame(g, w.Pics, 50, BannerGameOver);
    // The reference is for step 0, but it also holds at step 50 wherever the iris does not reach.
    auto caption = BannerCaption("GAME OVER", 20, 80, 36, {130});
    // The iris begins near x = 38, so columns 0 to 33 are wholly outside it. The second region is
    // wholly inside, and the caption's line at y = 130 would cross it if it leaked through.
    EXPECT_EQ(RegionDiff(w.Pics.PicBack, *caption, {0, 60, 33, 140}), "") << "left of the iris";
    EXPECT_EQ(RegionDiff(w.Pics.PicBack, *old, {120, 80, 180, 140}), "") << "inside the iris";
}

TEST_F(PlayTransitionTest, PlaysEveryStepOnceAtTheFramePace) {
    // Frames follow from the step size: 5 over a banner's 0 to 100 gives 21, and 3 stops at 99
    // after 34. The sign does not change the count, a size beyond the length still plays one
    // frame, and 0 must return at once instead of looping for ever.
    struct Case {
        bool TileWipe;
        int16_t Size;
        uint32_t Frames;
    } cases[] = {
        {true, WipeStep, 23}, {true, ChosenModeWipeStep, 19}, {true, PageTurnStep, 12}, {false, BannerStep, 101},
        {false, 5, 21},       {true, -10, 12},                {false, 3, 34},           {true, 200, 1},
        {true, 0, 0},
    };
    for (const Case& c : cases) {
        // The window and platform serve all cases, so the counters are cleared, while the clock
        // runs on and is read as a difference.
        w.Host.WaitCount = 0;
        Os.Presents = 0;
        const uint32_t start = Os.Now;
        // The type of the kind picks the overload. False means the transition ran to its end.
        EXPECT_FALSE(c.TileWipe ? PlayTransition(g, w, WipeToNothing, c.Size) : PlayTransition(g, w, BannerNone, c.Size));
        EXPECT_EQ(w.Host.WaitCount, c.Frames) << "size " << c.Size;
        EXPECT_EQ(Os.Presents, c.Frames) << "size " << c.Size;
        // Each frame moves the clock by 17, so 23 frames take 391.
        EXPECT_EQ(Os.Now - start, 17 * c.Frames) << "size " << c.Size;
    }
}

// A falling banner ends on step 0: the caption alone on white.
TEST_F(PlayTransitionTest, FallingBannerEndsOnTheCaption) {
    w.Pics.PicBack = *PatternPicture();
    EXPECT_FALSE(PlayTransition(g, w, BannerGameOver, BannerStep));
    // Read from PicMain, to check the last frame was carried there and not just composed on
    // PicBack.
    EXPECT_EQ(RegionDiff(w.Pics.PicMain, *BannerCaption("GAME OVER", 20, 80, 36, {130}), WholePicture), "");
}

// The scripted event takes effect at the fourth wait. Closing or ending still presents that frame,
// giving 4 and 4, while the way back to the title drops it, giving 4 waits but 3 presents.
TEST_F(PlayTransitionTest, StopsOnQuitAfterItsFrameAndOnTheWayBackAtOnce) {
    struct Case {
        const char* Script;
        bool GoingToTitle;
        bool Stopped;
        uint32_t Frames, Shown;
    } cases[] = {
        {"4 close\n", false, true, 4, 4},
        {"4 menu end\n", false, true, 4, 4},
        {"4 menu gotitle\n", false, true, 4, 3},
        // The wipe of the way back itself is not abandoned by another click.
        {"4 menu gotitle\n", true, false, 23, 23},
    };
    for (const Case& c : cases) {
        // Each case gets its own state, window and platform, so a quit or a way back begun in one
        // cannot stop the next.
        auto state = std::make_unique<GameState>();
        auto window = std::make_unique<Form1>();
        HeadlessPlatform os;
        InitForm(*window, &os, &TestGlyphs());
        window->Host.Menu.GotitleEnabled = true;
        window->Host.GoingToTitle = c.GoingToTitle;
        Script script;
        std::string error;
        ASSERT_TRUE(ParseScript(c.Script, script, error)) << error;
        // The host holds a pointer, so the script has to live until the transition has played.
        window->Host.Playback = &script;
        EXPECT_EQ(PlayTransition(*state, *window, WipeToTitle, WipeStep), c.Stopped) << c.Script;
        EXPECT_EQ(window->Host.WaitCount, c.Frames) << c.Script;
        EXPECT_EQ(os.Presents, c.Shown) << c.Script;
    }
}

}  // namespace
