/*
 * Draws the title and setup screens into the fixture's pictures and checks regions of PicMain
 * against pictures made by printing the expected texts alone on the same background. RegionDiff
 * gives an empty string for equal regions, so a failing case reports the first differing pixels.
 * Single pixels are read where a line, box edge or marker is meant rather than text. The cases of
 * one test share the fixture's state and run in order, so each sets the values it depends on
 * before it draws.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/picture_checks.h"
#include "screens/screens.h"

namespace {

// The title's records and menu texts are bold, in size 12 unless a case says otherwise.
std::unique_ptr<Surface> TextsAlone(const std::vector<TextPrint>& prints, Colour background = White) {
    auto s = PlainPicture(background);
    PrintAll(*s, prints, true);
    // A glyph source that prints nothing would leave both the screen and the expected picture
    // blank, and text comparisons would pass without testing anything. This check makes that show
    // as a failure.
    EXPECT_TRUE(HasInk(*s, background)) << "the glyph source draws nothing";
    return s;
}

// The setup screen's background: grey stripes on every second row, the preview window.
std::unique_ptr<Surface> SetupBackground() {
    // The order matters: the filled box goes over the stripes, so inside the window even rows are
    // 250 grey instead of the stripes' 230. Outside it, even rows are 230 and odd rows stay white.
    auto s = PlainPicture();
    s->Fill = FillStyle::Solid;
    s->FillColor = RGB(250, 250, 250);
    for (int i = 0; i <= 100; ++i) DrawLine(*s, 0, 2 * i, 300, 2 * i, RGB(230, 230, 230));
    DrawBox(*s, 75, 20, 225, 120, RGB(180, 180, 180));
    return s;
}

// For marks and values that stand on the stripes or in the preview window, where a plain
// background would differ from the screen even with the right text.
std::unique_ptr<Surface> SetupTexts(const std::vector<TextPrint>& prints) {
    auto s = SetupBackground();
    PrintAll(*s, prints, true);
    return s;
}

using TitleScreenTest = ScreenTest;
using SetupScreenTest = ScreenTest;

// The start moves 9 to the left of 150 for each character of the number, with a minus sign counted
// too: 0 starts at 150 - 9 = 141, -42 at 150 - 27 = 123 and 123456 at 150 - 54 = 96. The suffix "
// pts." does not enter the count.
TEST_F(TitleScreenTest, RecordPointsEndNearX150ByTheirCharacterCount) {
    struct Case {
        int Category, Rank;
        int32_t Points;
        double ExpectedX;
    } cases[] = {
        {0, 0, 0, 141}, {3, 0, 123456, 96}, {1, 1, 9999, 114}, {2, 2, 10, 132}, {0, 0, -42, 123}, {3, 2, 99999, 105},
    };
    for (const Case& c : cases) {
        g.HighScores.HighScorePoints[c.Category][c.Rank] = c.Points;
        // The last argument picks the page: 0 is the menu, and 1 to 4 are the records of
        // categories 0 to 3, hence the + 1.
        DrawTitleScreen(g, w.Pics, 0, 0, static_cast<uint8_t>(c.Category + 1));
        const double y = 135 + 20 * c.Rank;
        auto expected = TextsAlone({{std::to_string(c.Points) + " pts.", c.ExpectedX, y, RGB(60, 60, 60), 12}});
        // From the text's top line: the row above hangs its descenders just into the two rows above it.
        const Rect points{92, static_cast<int>(y), 205, static_cast<int>(y) + 19};
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, points), "") << c.Points << " in category " << c.Category;
    }
}

// A stored stage of 6 reads "All Clear" in categories 0 and 2, but stays a plain number in
// category 3, where even 255 is printed as it is. Stage 5 is still "Stage 5" in category 1.
TEST_F(TitleScreenTest, StagesColumnReadsAllClearOnlyForFiveStagesCategories) {
    struct Case {
        int Category;
        int16_t Stage;
        const char* Expected;
    } cases[] = {
        {0, 6, "All Clear"}, {2, 6, "All Clear"}, {3, 6, "Stage 6"},
        {1, 5, "Stage 5"},   {0, 0, "Stage 0"},   {3, 255, "Stage 255"},
    };
    for (const Case& c : cases) {
        g.HighScores.HighScoreStages[c.Category][1] = c.Stage;
        DrawTitleScreen(g, w.Pics, 0, 0, static_cast<uint8_t>(c.Category + 1));
        // The stage is stored at rank 1, whose row starts at 135 + 20 = 155. The region begins at
        // 206, just right of the columns the points test compares.
        auto expected = TextsAlone({{c.Expected, 210, 155, RGB(60, 60, 60), 12}});
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, {206, 155, 299, 174}), "") << c.Category << ", stage " << c.Stage;
    }
}

TEST_F(TitleScreenTest, RecordsPagesShowTheirCategoryTitle) {
    const char* titles[] = {"5 Stages \"強い\":", "5 Stages \"並\":", "5 Stages \"弱い\":", "5 Stocks:"};
    for (int page = 1; page <= 4; ++page) {
        DrawTitleScreen(g, w.Pics, 0, 0, static_cast<uint8_t>(page));
        auto expected = TextsAlone({{"Score Record", 30, 95, RGB(80, 80, 80), 12},
                                    {titles[page - 1], 50, 115, RGB(80, 80, 80), 12}});
        // The region spans the full width and ends above the first record row at 135, so it also
        // proves that nothing but the two headings is printed there.
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, {0, 94, 299, 133}), "") << "page " << page;
    }
}

// The cursor and underline follow GameMode whatever ItemsShown hides.
TEST_F(TitleScreenTest, ItemsShownDrawsOnlyItsItemButTheCursorAlways) {
    struct Case {
        uint8_t GameMode, ItemsShown;
    } cases[] = {{0, 2}, {5, 1}, {1, 3}, {4, 0}};
    auto blank = PlainPicture();
    for (const Case& c : cases) {
        g.GameMode = c.GameMode;
        // Drawn with every item and kept on PicLogo, this is the reference for the mode. It must
        // be copied before the next draw, which composes on PicLogo again.
        DrawTitleScreen(g, w.Pics, 0, 1, 0);
        auto allItems = PlainPicture();
        *allItems = w.Pics.PicLogo;
        DrawTitleScreen(g, w.Pics, c.ItemsShown, 0, 0);
        for (int row = 0; row < 3; ++row) {
            // Right of the cursor marks, clear of the underlines and the descenders above.
            const int top = 120 + 20 * row;
            // ItemsShown 0 shows all three rows; otherwise n shows row n - 1 alone. The case {5,
            // 1} thus shows row 0 while the cursor stands on row 2.
            const bool shown = c.ItemsShown == 0 || c.ItemsShown == row + 1;
            EXPECT_EQ(RegionDiff(w.Pics.PicMain, shown ? *allItems : *blank, {98, top + 4, 299, top + 17}), "")
                << "mode " << +c.GameMode << ", row " << row << (shown ? " shown" : " hidden");
        }
        // Modes 3 to 5 use the same three rows as 0 to 2: mode 5 gives 5 % 3 = 2, so the cursor's
        // top is 160 and the underlines are at 178 and 180.
        const int cursorTop = 120 + 20 * (c.GameMode % 3);
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *allItems, {60, cursorTop + 1, 97, cursorTop + 17}), "") << "cursor, mode " << +c.GameMode;
        for (int y : {cursorTop + 18, cursorTop + 20})
            for (int x : {70, 150, 229}) EXPECT_EQ(PixelAt(w.Pics.PicMain, x, y), RGB(220, 100, 100)) << "underline at (" << x << ", " << y << ")";
    }
}

// Modes below 3 have the "Game Mode:" heading and the hint to the records; from 3 on the heading
// is "Com Level:" and the hint's place must be blank. The hint region starts at 182, below the
// lowest underline at 180.
TEST_F(TitleScreenTest, MenuHeadingAndRecordsHintFollowTheMenu) {
    struct Case {
        uint8_t GameMode;
        const char* Heading;
        bool RecordsHint;
    } cases[] = {{0, "Game Mode:", true}, {2, "Game Mode:", true}, {3, "Com Level:", false}, {5, "Com Level:", false}};
    for (const Case& c : cases) {
        g.GameMode = c.GameMode;
        DrawTitleScreen(g, w.Pics, 0, 0, 0);
        auto heading = TextsAlone({{c.Heading, 30, 105, RGB(80, 80, 80), 12}});
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *heading, {0, 100, 299, 119}), "") << +c.GameMode;
        auto hint = c.RecordsHint ? TextsAlone({{"←  Records  →", 180, 185, RGB(100, 100, 100), 10}}) : PlainPicture();
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *hint, {175, 182, 299, 199}), "") << +c.GameMode;
    }
}

// Both screens compose on PicLogo; KeepOnLogo decides whether the picture reaches the screen.
TEST_F(TitleScreenTest, KeepOnLogoLeavesTheScreenAndKeepsThePictureOnLogo) {
    struct Case {
        const char* Name;
        void (*Draw)(GameState&, Form1&, uint8_t keepOnLogo);
    } cases[] = {
        {"title", [](GameState& g, Form1& w, uint8_t keep) { DrawTitleScreen(g, w.Pics, 0, keep, 0); }},
        {"records", [](GameState& g, Form1& w, uint8_t keep) { DrawTitleScreen(g, w.Pics, 0, keep, 4); }},
        {"setup page 0", [](GameState& g, Form1& w, uint8_t keep) { DrawSingleGameSetup(g, w.Pics, 0, keep); }},
        {"setup page 1", [](GameState& g, Form1& w, uint8_t keep) { DrawSingleGameSetup(g, w.Pics, 1, keep); }},
    };
    for (const Case& c : cases) {
        // Both target pictures start with a pattern the screens never draw, so a pixel that a draw
        // leaves alone, or wrongly touches, can be told apart.
        auto pattern = PatternPicture();
        w.Pics.PicMain = *pattern;
        w.Pics.PicBack = *pattern;
        c.Draw(g, w, 0);
        // A copy is needed because PicMain gets the pattern back before the second draw, while
        // this picture is what PicLogo must hold afterwards.
        auto shown = PlainPicture();
        *shown = w.Pics.PicMain;
        EXPECT_EQ(RegionDiff(w.Pics.PicBack, *shown, WholePicture), "") << c.Name;
        EXPECT_EQ(RegionDiff(w.Pics.PicLogo, *PlainPicture(), WholePicture), "") << c.Name << ": PicLogo is cleared";
        EXPECT_FALSE(w.Pics.PicLogo.FontBold) << c.Name;

        w.Pics.PicMain = *pattern;
        w.Pics.PicBack = *pattern;
        // The first draw has left FontBold off. Turning it on here makes the last check show that
        // the draw itself turns it off when the picture is kept.
        w.Pics.PicLogo.FontBold = true;
        c.Draw(g, w, 1);
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *pattern, WholePicture), "") << c.Name;
        EXPECT_EQ(RegionDiff(w.Pics.PicBack, *pattern, WholePicture), "") << c.Name;
        EXPECT_EQ(RegionDiff(w.Pics.PicLogo, *shown, WholePicture), "") << c.Name << ": the picture stays on PicLogo";
        EXPECT_FALSE(w.Pics.PicLogo.FontBold) << c.Name;
    }
}

// Pattern names move 70 left for each step of the choice: the second starts at 260, 190 or 120.
// Strength names move up 30 rows for each step, so the chosen one is at 150. With PlayMode 1 the
// names are all grey; with 0 the chosen one is coloured and stands in a box.
TEST_F(SetupScreenTest, PatternAndStrengthNamesScrollByTheChoice) {
    const Colour grey = RGB(210, 210, 210);
    struct Case {
        const char* Name;
        uint8_t PlayMode, Pattern, Strength;
        Rect Region;
        bool InsideBox;  // the region lies in the box of the choice
        std::vector<TextPrint> Prints;
    } cases[] = {
        // The third pattern name starts at 337, past the right edge.
        {"pattern 0", 1, 0, 1, {110, 146, 299, 169}, false, {{"積極的", 195, 150, grey, 12}, {"割と普通 ", 260, 150, grey, 12}}},
        {"pattern 1", 1, 1, 1, {110, 146, 299, 169}, false,
         {{"積極的", 125, 150, grey, 12}, {"割と普通 ", 190, 150, grey, 12}, {"控え目", 267, 150, grey, 12}}},
        {"pattern 2", 1, 2, 1, {110, 146, 299, 169}, false, {{"割と普通 ", 120, 150, grey, 12}, {"控え目", 197, 150, grey, 12}}},
        {"chosen pattern", 0, 1, 1, {186, 146, 256, 169}, true, {{"割と普通 ", 190, 150, RGB(60, 60, 250), 12}}},
        // The third strength name stands at 210, below the picture.
        {"strength 0", 1, 1, 0, {52, 146, 120, 199}, false, {{"強い", 60, 150, grey, 12}, {"普通", 60, 180, grey, 12}}},
        {"strength 2", 1, 1, 2, {52, 146, 120, 199}, false, {{"弱い", 60, 150, grey, 12}}},
        {"chosen strength", 0, 1, 1, {51, 146, 102, 169}, true, {{"普通", 60, 150, RGB(250, 60, 60), 12}}},
    };
    for (const Case& c : cases) {
        g.PlayMode = c.PlayMode;
        g.Players[1].ComPattern = c.Pattern;
        g.Players[1].ComStrength = c.Strength;
        DrawSingleGameSetup(g, w.Pics, 0, 0);
        // The box's own 240 grey fill covers the stripes, so a region inside it is compared on
        // that plain colour.
        auto expected = c.InsideBox ? PlainPicture(RGB(240, 240, 240)) : SetupBackground();
        PrintAll(*expected, c.Prints, true);
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, c.Region), "") << c.Name;
    }
}

// Each position is tested with and without the box. At x 185 and 50 the box has its coloured edge,
// at 188 and 52 its fill; without it the stripes show through, 230 grey on even row 160 and white
// on odd row 147. Both pages must agree.
TEST_F(SetupScreenTest, ChoiceBoxesOnlyInManVsCom) {
    struct Case {
        uint8_t PlayMode;
        int X, Y;
        Colour Expected;
    } cases[] = {
        {0, 185, 160, RGB(0, 0, 120)}, {0, 188, 147, RGB(240, 240, 240)}, {0, 50, 160, RGB(120, 0, 0)},
        {0, 52, 147, RGB(240, 240, 240)},
        {1, 185, 160, RGB(230, 230, 230)}, {1, 188, 147, White}, {1, 50, 160, RGB(230, 230, 230)}, {1, 52, 147, White},
    };
    g.Players[1].ComPattern = 0;  // no name reaches the pattern box's left edge
    for (const Case& c : cases) {
        g.PlayMode = c.PlayMode;
        for (uint8_t page : {0, 1}) {
            DrawSingleGameSetup(g, w.Pics, page, 0);
            EXPECT_EQ(PixelAt(w.Pics.PicMain, c.X, c.Y), c.Expected)
                << "mode " << +c.PlayMode << " page " << +page << " at (" << c.X << ", " << c.Y << ")";
        }
    }
}

// Each arrow or limit mark is there or not; regions hold that mark alone on the background.
TEST_F(SetupScreenTest, ArrowsAndLimitMarksFollowTheSettings) {
    // X and Y are where the text is printed, Region is what gets compared. Regions of neighbouring
    // marks must not overlap, or a hidden mark would seem present through the one beside it: up
    // ends at row 171 and down starts at 172.
    struct Mark {
        const char* Text;
        double X, Y;
        Colour C;
        int Size;
        Rect Region;
    };
    const Mark left{"←", 173, 170, RGB(60, 60, 120), 18, {171, 171, 199, 199}};
    const Mark right{"→", 245, 170, RGB(60, 60, 120), 18, {243, 171, 275, 199}};
    const Mark up{"↑", 25, 145, RGB(120, 60, 60), 18, {22, 144, 49, 171}};
    const Mark down{"↓", 25, 172, RGB(120, 60, 60), 18, {22, 172, 49, 199}};
    const Mark timeDown{"<<Z", 145, 27, RGB(60, 60, 120), 10, {140, 24, 192, 39}};
    const Mark timeUp{"C>>", 195, 27, RGB(60, 60, 120), 10, {194, 24, 224, 39}};
    const Mark stockDown{"<<←", 145, 67, RGB(120, 60, 60), 10, {140, 64, 187, 79}};
    const Mark stockUp{"→>>", 190, 67, RGB(120, 60, 60), 10, {189, 64, 224, 79}};
    // A mark is shown only while its value can still move that way: pattern 0 has just the right
    // arrow, 2 just the left, 1 both. Time stops at 10 and 300, stocks at 2 and 21. Page 1 hides
    // the pattern and strength arrows even when both could move.
    struct Case {
        uint8_t Page, Pattern, Strength;
        int16_t Time;
        uint8_t Stocks;
        std::vector<const Mark*> Shown, Hidden;
    } cases[] = {
        {0, 0, 0, 120, 6, {&right, &down}, {&left, &up}},
        {0, 2, 2, 120, 6, {&left, &up}, {&right, &down}},
        {0, 1, 1, 120, 6, {&left, &right, &up, &down}, {}},
        {1, 1, 1, 120, 6, {&timeDown, &timeUp, &stockDown, &stockUp}, {&left, &right, &up, &down}},
        {1, 1, 1, 10, 21, {&timeUp, &stockDown}, {&timeDown, &stockUp}},
        {1, 1, 1, 300, 2, {&timeDown, &stockUp}, {&timeUp, &stockDown}},
    };
    g.PlayMode = 1;  // no boxes; the arrows follow the stored values all the same
    for (const Case& c : cases) {
        g.Players[1].ComPattern = c.Pattern;
        g.Players[1].ComStrength = c.Strength;
        g.TimeLimit = c.Time;
        g.StockSetting = c.Stocks;
        DrawSingleGameSetup(g, w.Pics, c.Page, 0);
        for (const Mark* m : c.Shown) {
            // The mark is printed alone on a fresh background, so anything else the screen puts
            // into its region fails the case too.
            auto expected = SetupTexts({{m->Text, m->X, m->Y, m->C, m->Size}});
            EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, m->Region), "") << m->Text << " shown on page " << +c.Page;
        }
        for (const Mark* m : c.Hidden)
            EXPECT_EQ(RegionDiff(w.Pics.PicMain, *SetupBackground(), m->Region), "") << m->Text << " hidden on page " << +c.Page;
    }
}

// The stock line prints StockSetting - 1, so the limits 2 and 21 read 1 and 20, while the time is
// printed unchanged.
TEST_F(SetupScreenTest, SecondPageShowsTimeAndOneStockLessThanTheSetting) {
    struct Case {
        int16_t Time;
        uint8_t Stocks;
        const char* TimeText;
        const char* StockText;
    } cases[] = {{10, 21, ": 10", ": 20"}, {300, 2, ": 300", ": 1"}, {120, 6, ": 120", ": 5"}};
    for (const Case& c : cases) {
        g.TimeLimit = c.Time;
        g.StockSetting = c.Stocks;
        DrawSingleGameSetup(g, w.Pics, 1, 0);
        auto expected = SetupTexts({{c.TimeText, 155, 40, RGB(60, 60, 60), 12}, {c.StockText, 155, 80, RGB(60, 60, 60), 12}});
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, {150, 41, 224, 62}), "") << c.TimeText;
        EXPECT_EQ(RegionDiff(w.Pics.PicMain, *expected, {150, 81, 224, 102}), "") << c.StockText;
    }
}

// The preview halves the stage without rounding first: the line's own rounding decides.
TEST_F(SetupScreenTest, StagePreviewAtHalfScale) {
    // A stage point (x, y) lands at (75 + x / 2, 20 + y / 2), measured from the window's corner.
    // The wall starts at 20 - 25 = -5, above both the window and the picture, and must still be
    // drawn down from row 0.
    g.SegmentCount = 2;
    g.Segments[0] = {150, -50, 1, 40, 0, 0};  // a wall above the field: x 150, y -5 to 14.5
    g.Segments[1] = {101, 100, 100, 1, 0, 0};  // a floor: x 125.5 to 175, y 70
    // Odd coordinates show when rounding happens: 201 and 51 give 175.5 and 45.5, expected at
    // (176, 46). Halving as integers first would put the marker at (175, 45).
    g.Players[0].StartX = 100;
    g.Players[0].StartY = 50;
    g.Players[1].StartX = 201;
    g.Players[1].StartY = 51;
    DrawSingleGameSetup(g, w.Pics, 0, 0);
    // The floor's start at 125.5 must leave 125 in the window's grey and blacken 126; its end at
    // 175 must leave 176 grey. Rows 15 and 16 show the plain stripes again below the wall.
    struct Case {
        int X, Y;
        Colour Expected;
    } cases[] = {
        {150, 0, Black},   {150, 13, Black},  {150, 15, White}, {150, 16, RGB(230, 230, 230)},
        {125, 70, RGB(250, 250, 250)}, {126, 70, Black}, {174, 70, Black}, {176, 70, RGB(250, 250, 250)},
        {125, 45, RGB(0, 0, 250)}, {176, 46, RGB(250, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PixelAt(w.Pics.PicMain, c.X, c.Y), c.Expected) << "at (" << c.X << ", " << c.Y << ")";
}

}  // namespace
