/*
 * Draws on in-memory 300 by 200 surfaces and checks exact pixels after clearing, lines, boxes,
 * circles, raster copies and text. A case usually starts from WhiteSurface, sets fill or text
 * state on the Surface, calls one drawing function, then reads the result back through PixelsOf or
 * BoundsOf. Drawing in pure Red with Blue as the fill colour lets outline, fill and untouched
 * background be counted apart. Clipping is tested by drawing the same shape twice, once over an
 * edge and once moved inwards, and comparing the overlap. The text tests replace the font with
 * BlockGlyphs, so glyph positions and blended colours can be worked out by hand.
 */
#include "game/platform/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pixel = std::pair<int, int>;

// Red sits in the low byte and blue in the high one, so 0x0000FF is red.
constexpr Colour Red = 0x0000FF;
constexpr Colour Blue = 0xFF0000;

// Clearing fills with BackColor, so this relies on a new Surface having White as its default; the
// tests count White pixels as untouched ones.
std::unique_ptr<Surface> WhiteSurface() {
    auto s = std::make_unique<Surface>();
    ClearSurface(*s);
    return s;
}

// The scan goes row by row, left to right, so two results can be compared with == whatever order
// the pixels were drawn in.
std::vector<Pixel> PixelsOf(const Surface& s, Colour c) {
    std::vector<Pixel> found;
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            if (PixelAt(s, x, y) == c) found.emplace_back(x, y);
    return found;
}

// All four edges are inclusive. The defaults are inside out, so the first pixel found replaces all
// of them, and an untouched Bounds means that no pixel had the colour; the cases write that as {}.
struct Bounds {
    int Left = SurfaceWidth, Top = SurfaceHeight, Right = -1, Bottom = -1;
    bool operator==(const Bounds&) const = default;
};

// GoogleTest finds this operator when a comparison fails and prints the ranges instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "[" << b.Left << ".." << b.Right << "] x [" << b.Top << ".." << b.Bottom << "]";
}

Bounds BoundsOf(const Surface& s, Colour c) {
    Bounds b;
    for (auto [x, y] : PixelsOf(s, c)) {
        b.Left = std::min(b.Left, x);
        b.Right = std::max(b.Right, x);
        b.Top = std::min(b.Top, y);
        b.Bottom = std::max(b.Bottom, y);
    }
    return b;
}

// Pixels of `c` on a that, moved by (dx, dy), land on b, against those of b: equal when
// clipping did not change which pixels a shape picks.
void ExpectSameAfterShift(const Surface& a, const Surface& b, int dx, int dy, Colour c) {
    for (int y = 0; y < SurfaceHeight; ++y) {
        for (int x = 0; x < SurfaceWidth; ++x) {
            const int bx = x + dx, by = y + dy;
            // Pixels that land outside b have no partner and are skipped. Likewise, pixels of b
            // that nothing maps to are not compared: with a shift of (100, 100), columns 0 to 99
            // of b go unchecked.
            if (bx < 0 || bx >= SurfaceWidth || by < 0 || by >= SurfaceHeight) continue;
            // ASSERT needs a function returning void and leaves only this helper, so the calling
            // test carries on after a mismatch.
            ASSERT_EQ(PixelAt(a, x, y) == c, PixelAt(b, bx, by) == c) << "at (" << x << ", " << y << ")";
        }
    }
}

TEST(SurfaceColour, RgbRoundsHalvesToEvenAndClamps) {
    struct Case {
        // These names hide the colour constants only inside the struct; the Blue in the last case
        // is still the constant.
        double Red, Green, Blue;
        Colour Expected;
    };
    // Halves go to the even neighbour: 12.5 gives 12 and 37.5 gives 38. Results are held to
    // 0..255, so -5 becomes 0 and both 255.5 and 300 become 255. The cases written with shifts fix
    // the byte layout without relying on RGB for the expected value.
    const Case cases[] = {
        {12.5, 37.5, 300, RGB(12, 38, 255)},
        {0.5, 1.5, 2.5, 0 | (2 << 8) | (2 << 16)},
        {-5, 255.4, 255.5, 0 | (255 << 8) | (255 << 16)},
        {12, 0, 0, 12},
        {0, 0, 255, Blue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RGB(c.Red, c.Green, c.Blue), c.Expected) << c.Red << ", " << c.Green << ", " << c.Blue;
    EXPECT_EQ(RedOf(RGB(12.5, 37.5, 300)), 12);
    EXPECT_EQ(GreenOf(RGB(12.5, 37.5, 300)), 38);
    EXPECT_EQ(BlueOf(RGB(12.5, 37.5, 300)), 255);
}

TEST(SurfaceClear, FillsWithBackColourAndResetsTextPosition) {
    auto s = std::make_unique<Surface>();
    s->BackColor = RGB(250, 250, 250);
    s->CurrentX = 40;
    s->CurrentY = 7;
    ClearSurface(*s);
    EXPECT_EQ(PixelsOf(*s, RGB(250, 250, 250)).size(), size_t{SurfaceWidth * SurfaceHeight});
    EXPECT_EQ(s->CurrentX, 0);
    EXPECT_EQ(s->CurrentY, 0);
}

TEST(SurfaceLine, EndPointsDrawnOnePixelPerStepAndClipped) {
    struct Case {
        const char* Name;
        double X1, Y1, X2, Y2;
        size_t Count;
        std::vector<Pixel> Lit;
    };
    // Ends are rounded first, then the line has one pixel per step along its longer axis, so the
    // full count is max(|dx|, |dy|) + 1: the shallow line gives max(9, 3) + 1 = 10. Clipping only
    // removes pixels: from -10 to 10 there are 21, of which 0 to 10 remain, giving 11.
    const Case cases[] = {
        {"horizontal", 10, 10, 20, 10, 11, {{10, 10}, {20, 10}}},
        {"vertical upwards", 7, 30, 7, 12, 19, {{7, 12}, {7, 30}}},
        {"single point", 5, 5, 5, 5, 1, {{5, 5}}},
        {"shallow", 0, 0, 9, 3, 10, {{0, 0}, {9, 3}}},
        {"steep", 40, 50, 37, 60, 11, {{40, 50}, {37, 60}}},
        {"diagonal", 100, 100, 90, 110, 11, {{100, 100}, {95, 105}, {90, 110}}},
        {"ends rounded halves to even", 0.5, 1.5, 2.5, 1.5, 3, {{0, 2}, {2, 2}}},
        {"ends rounded to nearest", 3.4, 99.5, 3.6, 100.5, 2, {{3, 100}, {4, 100}}},
        {"across the whole picture", -50, 100, 350, 100, 300, {{0, 100}, {299, 100}}},
        {"clipped at the corner", -10, -10, 10, 10, 11, {{0, 0}, {10, 10}}},
        {"clipped at right and bottom", 295, 195, 305, 205, 5, {{295, 195}, {299, 199}}},
        {"wholly outside", -20, 5, -1, 50, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = WhiteSurface();
        DrawLine(*s, c.X1, c.Y1, c.X2, c.Y2, Red);
        const auto lit = PixelsOf(*s, Red);
        EXPECT_EQ(lit.size(), c.Count);
        for (const Pixel& p : c.Lit)
            EXPECT_EQ(PixelAt(*s, p.first, p.second), Red) << "(" << p.first << ", " << p.second << ")";
        // Red and White together must make up the whole picture, which shows that no third colour
        // was written.
        EXPECT_EQ(PixelsOf(*s, White).size() + lit.size(), size_t{SurfaceWidth * SurfaceHeight});

        // Ties must break the same way in both directions. On the steep line from (40, 50) to (37,
        // 60), x is exactly 38.5 at y = 55, and both drawings have to choose the same neighbour.
        auto reversed = WhiteSurface();
        DrawLine(*reversed, c.X2, c.Y2, c.X1, c.Y1, Red);
        EXPECT_EQ(PixelsOf(*reversed, Red), lit) << "drawn the other way round";
    }
}

// Cutting a line at the border and rounding the cut point would alter its slope and so its pixels.
// The visible part must instead match the same line drawn further inside the picture.
TEST(SurfaceLine, ClippingKeepsThePixelsOfTheWholeLine) {
    const struct {
        double X1, Y1, X2, Y2;
    } lines[] = {{-40, -13, 120, 70}, {-77, 150, 260, 171}, {250, -30, 330, 120}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.X1);
        auto clipped = WhiteSurface(), whole = WhiteSurface();
        DrawLine(*clipped, l.X1, l.Y1, l.X2, l.Y2, Red);
        // The shift is a whole number of pixels, so rounding is unaffected. It moves the start
        // inwards from the side it lies on: (-40, -13) to (120, 70) becomes (40, 17) to (200,
        // 100).
        const int dx = l.X1 < 0 ? 80 : -80, dy = l.Y1 < 0 ? 30 : -20;
        DrawLine(*whole, l.X1 + dx, l.Y1 + dy, l.X2 + dx, l.Y2 + dy, Red);
        ExpectSameAfterShift(*clipped, *whole, dx, dy, Red);
    }
}

TEST(SurfaceBox, CornersInEitherOrderAreInclusive) {
    struct Case {
        const char* Name;
        double X1, Y1, X2, Y2;
        Bounds Expected;
        size_t OutlineCount;
    };
    // A box from 10 to 30 is 21 pixels wide because both corners count, and its outline has 4 * 20
    // = 80 pixels. With corners at -10 and 5 only the right and bottom edges are visible, 6 pixels
    // each sharing a corner, so 11.
    const Case cases[] = {
        {"top-left first", 10, 20, 30, 40, {10, 20, 30, 40}, 80},
        {"bottom-right first", 30, 40, 10, 20, {10, 20, 30, 40}, 80},
        {"top-right first", 30, 20, 10, 40, {10, 20, 30, 40}, 80},
        {"rounded halves to even", 0.5, 1.5, 2.5, 4.5, {0, 2, 2, 4}, 8},
        {"one pixel", 7, 7, 7, 7, {7, 7, 7, 7}, 1},
        {"clipped: only two far edges show", -10, -10, 5, 5, {0, 0, 5, 5}, 11},
        {"around the picture: nothing shows", -1, -1, 300, 200, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = WhiteSurface();
        s->Fill = FillStyle::Transparent;
        // The fill colour is set even though the style is transparent, so a fill drawn by mistake
        // would show up as Blue.
        s->FillColor = Blue;
        DrawBox(*s, c.X1, c.Y1, c.X2, c.Y2, Red);
        EXPECT_EQ(BoundsOf(*s, Red), c.Expected);
        EXPECT_EQ(PixelsOf(*s, Red).size(), c.OutlineCount);
        EXPECT_TRUE(PixelsOf(*s, Blue).empty()) << "a transparent box is not filled";
    }
}

TEST(SurfaceBox, SolidBoxIsFilledInsideItsOutline) {
    auto s = WhiteSurface();
    s->Fill = FillStyle::Solid;
    s->FillColor = Blue;
    DrawBox(*s, 30, 40, 10, 20, Red);
    EXPECT_EQ(BoundsOf(*s, Red), (Bounds{10, 20, 30, 40}));
    EXPECT_EQ(PixelsOf(*s, Red).size(), 80u);
    // The fill starts one pixel inside the outline on each side, leaving 11..29 by 21..39, which
    // is 19 by 19.
    EXPECT_EQ(BoundsOf(*s, Blue), (Bounds{11, 21, 29, 39}));
    EXPECT_EQ(PixelsOf(*s, Blue).size(), 19u * 19u);

    // A solid box whose outline lies off the picture fills all of it.
    auto around = WhiteSurface();
    around->Fill = FillStyle::Solid;
    around->FillColor = Blue;
    DrawBox(*around, -1, -1, 300, 200, Red);
    EXPECT_EQ(PixelsOf(*around, Blue).size(), size_t{SurfaceWidth * SurfaceHeight});
}

TEST(SurfaceBox, FilledBoxIgnoresTheFillStyle) {
    struct Case {
        double X1, Y1, X2, Y2;
        Bounds Expected;
    };
    // The last case mixes rounding and clipping: 290.5 goes down to 290 and 195.5 up to 196, both
    // to the even number, while the far corner is cut to (299, 199).
    const Case cases[] = {
        {10, 10, 30, 30, {10, 10, 30, 30}},
        {30, 10, 10, 30, {10, 10, 30, 30}},
        {-5, -5, 400, 300, {0, 0, 299, 199}},
        {290.5, 195.5, 310, 210, {290, 196, 299, 199}},
    };
    for (FillStyle style : {FillStyle::Solid, FillStyle::Transparent}) {
        for (const Case& c : cases) {
            auto s = WhiteSurface();
            s->Fill = style;
            s->FillColor = Blue;
            DrawFilledBox(*s, c.X1, c.Y1, c.X2, c.Y2, Red);
            const Bounds b = BoundsOf(*s, Red);
            EXPECT_EQ(b, c.Expected);
            // Equal counts mean the bounding rectangle has no holes. Each case must leave
            // something visible, since the inside-out Bounds of an empty result would give -300 *
            // -200 = 60000.
            EXPECT_EQ(PixelsOf(*s, Red).size(), size_t((b.Right - b.Left + 1) * (b.Bottom - b.Top + 1)));
            EXPECT_TRUE(PixelsOf(*s, Blue).empty());
        }
    }
}

TEST(SurfaceCircle, TinyRadiiDrawOnePixelAtTheRoundedCentre) {
    struct Case {
        double X, Y, Radius;
        Pixel Expected;
    };
    // A radius that is negative or rounds to 0 still marks the centre. The centre rounds half to
    // even, so (98.5, 100.5) becomes (98, 100). Fill is solid here to show that such a dot has no
    // interior to fill.
    const Case cases[] = {
        {50, 60, 0, {50, 60}},         {50, 60, -3, {50, 60}},     {50, 60, 0.5, {50, 60}},
        {0.5, 1.5, 0, {0, 2}},         {99.5, 99.5, 0, {100, 100}}, {98.5, 100.5, 0.4, {98, 100}},
        {299.4, 199.4, -0.5, {299, 199}},
    };
    for (const Case& c : cases) {
        auto s = WhiteSurface();
        s->Fill = FillStyle::Solid;
        s->FillColor = Blue;
        DrawCircle(*s, c.X, c.Y, c.Radius, Red);
        EXPECT_EQ(PixelsOf(*s, Red), std::vector<Pixel>{c.Expected}) << c.X << ", " << c.Y << " r " << c.Radius;
        EXPECT_TRUE(PixelsOf(*s, Blue).empty());
    }
}

TEST(SurfaceCircle, ExtentsFollowRoundedRadiiAndAspect) {
    struct Case {
        const char* Name;
        double X, Y, Radius, Aspect;
        Bounds Expected;
    };
    // Up to aspect 1 the radius is horizontal and the vertical one is radius * aspect: 100 * 0.66
    // = 66 gives rows 34 to 166. Above 1 the radius is vertical and the horizontal one is radius /
    // aspect: 60 / 1.5 = 40 gives columns 110 to 190. Centre and radii are rounded separately, so
    // 99.5 with radius 8 spans 92 to 108.
    const Case cases[] = {
        {"radius 1.5 rounds to 2", 50, 50, 1.5, 1, {48, 48, 52, 52}},
        {"radius 2.5 rounds to 2", 50, 50, 2.5, 1, {48, 48, 52, 52}},
        {"centre 99.5 rounds to 100", 99.5, 99.5, 8, 1, {92, 92, 108, 108}},
        {"fighter radius", 20.25, 30.75, 8, 1, {12, 23, 28, 39}},
        {"aspect 0.66 squashes vertically", 150, 100, 100, 0.66, {50, 34, 250, 166}},
        {"aspect 1.5 narrows horizontally", 150, 100, 60, 1.5, {110, 40, 190, 160}},
        {"derived radius 2.5 rounds to 2", 150, 100, 10, 0.25, {140, 98, 160, 102}},
        {"derived radius 0 is a flat line", 150, 100, 10, 0.01, {140, 100, 160, 100}},
        {"clipped at the left", 3, 100, 10, 1, {0, 90, 13, 110}},
        {"wholly outside", -20, 100, 10, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto s = WhiteSurface();
        DrawCircle(*s, c.X, c.Y, c.Radius, Red, c.Aspect);
        EXPECT_EQ(BoundsOf(*s, Red), c.Expected);
    }
}

// The outline must be a closed, symmetric curve: a 4-connected flood from the centre
// through unlit pixels stays inside it.
TEST(SurfaceCircle, OutlineIsClosedAndSymmetric) {
    const struct {
        int Radius;
        double Aspect;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {8, 1}, {17, 1}, {50, 1}, {90, 1},
                 {60, 0.66}, {45, 0.3}, {40, 1.7}, {70, 4}};
    // Each ellipse must fit wholly on the picture around this centre, because the mirrored points
    // below are read without a range check. Radius 90 reaches rows 10 to 190.
    const int cx = 150, cy = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "radius " << c.Radius << " aspect " << c.Aspect);
        auto s = WhiteSurface();
        DrawCircle(*s, cx, cy, c.Radius, Red, c.Aspect);
        const Bounds b = BoundsOf(*s, Red);
        for (auto [x, y] : PixelsOf(*s, Red)) {
            ASSERT_EQ(PixelAt(*s, 2 * cx - x, y), Red) << x << ", " << y;
            ASSERT_EQ(PixelAt(*s, x, 2 * cy - y), Red) << x << ", " << y;
            // Swapping the x and y offsets maps a circle onto itself, (17, 0) to (0, 17), but not
            // an ellipse with unequal radii.
            if (c.Aspect == 1) {
                ASSERT_EQ(PixelAt(*s, cx + (y - cy), cy + (x - cx)), Red) << x << ", " << y;
            }
        }
        std::vector<Pixel> todo{{cx, cy}};
        std::vector<bool> seen(SurfaceWidth * SurfaceHeight);
        while (!todo.empty()) {
            // The pair is copied before pop_back destroys the stored element.
            auto [x, y] = todo.back();
            todo.pop_back();
            // A pixel can be pushed by several neighbours, so repeats are dropped here, when taken
            // off the stack, and the loop ends.
            if (PixelAt(*s, x, y) == Red || seen[y * SurfaceWidth + x]) continue;
            seen[y * SurfaceWidth + x] = true;
            // Besides detecting a leak, this keeps the indexing valid: neighbours are pushed only
            // from strictly inside the bounds, so they lie on the bounds at worst and never off
            // the picture.
            ASSERT_TRUE(x > b.Left && x < b.Right && y > b.Top && y < b.Bottom) << "leaked at " << x << ", " << y;
            todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
        }
    }
}

// Solid: each row is outline, then fill, then outline; nothing filled outside.
TEST(SurfaceCircle, SolidCircleIsFilledInsideTheOutline) {
    for (double aspect : {1.0, 0.66, 2.0}) {
        SCOPED_TRACE(aspect);
        auto outlined = WhiteSurface(), filled = WhiteSurface();
        DrawCircle(*outlined, 150, 100, 30, Red, aspect);
        filled->Fill = FillStyle::Solid;
        filled->FillColor = Blue;
        DrawCircle(*filled, 150, 100, 30, Red, aspect);
        EXPECT_EQ(PixelsOf(*filled, Red), PixelsOf(*outlined, Red)) << "the outline is drawn over the fill";
        EXPECT_EQ(PixelAt(*filled, 150, 100), Blue);
        for (int y = 0; y < SurfaceHeight; ++y) {
            // First and last stay -1 in a row without outline. Nothing then counts as inside and
            // no x equals -1, so the whole row must be White.
            int first = -1, last = -1;
            for (int x = 0; x < SurfaceWidth; ++x) {
                if (PixelAt(*filled, x, y) != Red) continue;
                if (first < 0) first = x;
                last = x;
            }
            for (int x = 0; x < SurfaceWidth; ++x) {
                const bool inside = first >= 0 && x > first && x < last;
                const Colour p = PixelAt(*filled, x, y);
                // Between the outermost outline pixels either Red or Blue is allowed, since near
                // the top and bottom the outline runs along the row for several pixels.
                if (inside) {
                    ASSERT_NE(p, White) << "hole at " << x << ", " << y;
                } else if (x != first && x != last) {
                    ASSERT_EQ(p, White) << "spill at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(SurfaceCircle, ClippingKeepsThePixelsOfTheWholeCircle) {
    for (double aspect : {1.0, 0.8}) {
        for (FillStyle style : {FillStyle::Transparent, FillStyle::Solid}) {
            SCOPED_TRACE(testing::Message() << "aspect " << aspect << " solid " << (style == FillStyle::Solid));
            auto clipped = WhiteSurface(), whole = WhiteSurface();
            for (Surface* s : {clipped.get(), whole.get()}) {
                s->Fill = style;
                s->FillColor = Blue;
            }
            // The circle at (10, 20) spans columns -30 to 50 and is cut at the left and top; the
            // one at (110, 120) spans 70 to 150 and is complete.
            DrawCircle(*clipped, 10, 20, 40, Red, aspect);
            DrawCircle(*whole, 110, 120, 40, Red, aspect);
            ExpectSameAfterShift(*clipped, *whole, 100, 100, Red);
            ExpectSameAfterShift(*clipped, *whole, 100, 100, Blue);
        }
    }
}

TEST(SurfaceCircle, HugeBannerEllipsesClipToThePicture) {
    // Centred: the fill covers the whole picture and no outline pixel is on it.
    auto covering = WhiteSurface();
    covering->Fill = FillStyle::Solid;
    covering->FillColor = Blue;
    // The vertical radius is 448 * 0.66, rounded to 296, and even the picture's corners, 150
    // across and 100 down from the centre, are well inside that ellipse.
    DrawCircle(*covering, 150, 100, 448, Red, 0.66);
    EXPECT_EQ(PixelsOf(*covering, Blue).size(), size_t{SurfaceWidth * SurfaceHeight});

    // Far below: only its flat top shows, as a run of outline with fill beneath.
    auto top = WhiteSurface();
    top->Fill = FillStyle::Solid;
    top->FillColor = Blue;
    // The topmost row is 548 - 448 = 100, so the outline begins halfway down the picture.
    DrawCircle(*top, 150, 548, 448, Red);
    EXPECT_EQ(PixelAt(*top, 150, 100), Red);
    EXPECT_EQ(PixelAt(*top, 150, 99), White);
    EXPECT_EQ(PixelAt(*top, 150, 101), Blue);
    EXPECT_EQ(PixelAt(*top, 150, 199), Blue);
    EXPECT_EQ(BoundsOf(*top, Red).Top, 100);

    // Far outside and radius beyond reason: nothing, and no crash.
    auto outside = WhiteSurface();
    DrawCircle(*outside, 5000, 100, 448, Red);
    // 1e30 is far beyond the range of int, so it has to be dealt with before any conversion to
    // pixel coordinates.
    DrawCircle(*outside, 150, 100, 1e30, Red);
    EXPECT_EQ(PixelsOf(*outside, White).size(), size_t{SurfaceWidth * SurfaceHeight});
}

TEST(SurfaceCopy, RasterOpsAreBitwiseOnColourValues) {
    struct Case {
        RasterOp Op;
        Colour Dst, Src, Expected;
    };
    // The operators work on the bits of each channel, with no blending: 0xF0F0F0 with 0x0FFF00
    // gives 0x00F000 under AND and 0xFFFFF0 under OR. White therefore leaves the target alone
    // under AND, and Black does so under OR.
    const Case cases[] = {
        {RasterOp::SrcAnd, 0x123456, White, 0x123456},
        {RasterOp::SrcAnd, 0x123456, Black, Black},
        {RasterOp::SrcAnd, 0xF0F0F0, 0x0FFF00, 0x00F000},
        {RasterOp::SrcAnd, RGB(250, 250, 250), RGB(100, 150, 200), RGB(250 & 100, 250 & 150, 250 & 200)},
        {RasterOp::SrcPaint, 0x123456, Black, 0x123456},
        {RasterOp::SrcPaint, 0x123456, White, White},
        {RasterOp::SrcPaint, 0xF0F0F0, 0x0FFF00, 0xFFFFF0},
        {RasterOp::SrcCopy, 0x123456, 0x0FFF00, 0x0FFF00},
    };
    for (const Case& c : cases) {
        auto dst = std::make_unique<Surface>(), src = std::make_unique<Surface>();
        dst->Pixels.fill(c.Dst);
        src->Pixels.fill(c.Src);
        CopySurface(*dst, *src, c.Op);
        EXPECT_EQ(PixelsOf(*dst, c.Expected).size(), size_t{SurfaceWidth * SurfaceHeight})
            << "op " << int(c.Op) << " dst " << std::hex << c.Dst << " src " << c.Src;
    }
}

TEST(SurfaceCopy, ClearedWhiteMaskAndsAsNothingAndOrsToWhite) {
    auto picture = WhiteSurface();
    picture->Fill = FillStyle::Solid;
    picture->FillColor = RGB(30, 60, 90);
    DrawCircle(*picture, 100, 100, 40, Red);
    DrawLine(*picture, 0, 0, 299, 199, Blue);
    const auto before = picture->Pixels;

    auto logo = WhiteSurface();
    CopySurface(*picture, *logo, RasterOp::SrcAnd);
    EXPECT_TRUE(picture->Pixels == before);
    CopySurface(*picture, *logo, RasterOp::SrcPaint);
    EXPECT_EQ(PixelsOf(*picture, White).size(), size_t{SurfaceWidth * SurfaceHeight});

    // A mask: black where the overlay goes; AND cuts the hole, OR of the overlay fills it.
    auto back = WhiteSurface(), mask = WhiteSurface(), overlay = std::make_unique<Surface>();
    back->Pixels.fill(0x405060);
    DrawFilledBox(*mask, 10, 10, 19, 19, Black);
    DrawFilledBox(*overlay, 10, 10, 19, 19, Red);
    CopySurface(*back, *mask, RasterOp::SrcAnd);
    CopySurface(*back, *overlay, RasterOp::SrcPaint);
    EXPECT_EQ(BoundsOf(*back, Red), (Bounds{10, 10, 19, 19}));
    // The box from 10 to 19 is 10 by 10, so exactly 100 pixels lose the background colour.
    EXPECT_EQ(PixelsOf(*back, 0x405060).size(), size_t{SurfaceWidth * SurfaceHeight - 100});
}

// Every glyph a 3 by 5 block, advance 4; 'h' is half covered, 'o' sits one pixel right
// and two down, 'e' is empty; every request is recorded.
struct BlockGlyphs : GlyphSource {
    // One coverage byte per pixel, 3 * 5 = 15. The glyphs below point into these vectors, so the
    // vectors must be declared first, and a copied BlockGlyphs would still point into the
    // original.
    std::vector<uint8_t> Solid = std::vector<uint8_t>(15, 255);
    std::vector<uint8_t> Half = std::vector<uint8_t>(15, 128);
    Glyph Block{4, 0, 0, 3, 5, Solid.data()};
    Glyph HalfBlock{4, 0, 0, 3, 5, Half.data()};
    Glyph Offset{4, 1, 2, 3, 5, Solid.data()};
    Glyph Empty{4, 0, 0, 0, 0, nullptr};
    struct Request {
        char32_t CodePoint;
        int Size;
        bool Bold;
    };
    std::vector<Request> Requests;

    // The request is recorded before a glyph is chosen, so the empty glyph is logged too. The
    // returned reference is to a member and stays valid as long as this object.
    const Glyph& GetGlyph(char32_t cp, int size, bool bold) override {
        Requests.push_back({cp, size, bold});
        if (cp == 'h') return HalfBlock;
        if (cp == 'o') return Offset;
        if (cp == 'e') return Empty;
        return Block;
    }
    std::vector<char32_t> CodePoints() const {
        std::vector<char32_t> out;
        for (const Request& r : Requests) out.push_back(r.CodePoint);
        return out;
    }
};

struct PrintTextTest : testing::Test {
    BlockGlyphs Glyphs;
    // Declared after Glyphs and so destroyed before it, since the surface holds a plain pointer to
    // the glyph source.
    std::unique_ptr<Surface> S = WhiteSurface();

    void SetUp() override {
        S->Glyphs = &Glyphs;
        S->ForeColor = Red;
    }
    // Printing moves CurrentX, so the position is set anew each time and prints within one test
    // don't affect each other.
    void Print(std::string_view text, double x, double y) {
        S->CurrentX = x;
        S->CurrentY = y;
        PrintText(*S, text);
    }
};

TEST_F(PrintTextTest, GlyphsGoLeftToRightFromTheRoundedPosition) {
    Print("AB", 10.5, 20.5);
    // 10.5 rounds to 10, so A covers columns 10 to 12 and B, one advance of 4 later, 14 to 16.
    EXPECT_EQ(BoundsOf(*S, Red), (Bounds{10, 20, 16, 24}));
    EXPECT_EQ(PixelsOf(*S, Red).size(), 30u);
    for (int y = 20; y <= 24; ++y) EXPECT_EQ(PixelAt(*S, 13, y), White) << "the gap between glyphs stays";
    // The stored position keeps its fraction: 10.5 plus two advances of 4, not the rounded 10 plus
    // 8.
    EXPECT_DOUBLE_EQ(S->CurrentX, 18.5);

    auto offset = WhiteSurface();
    offset->Glyphs = &Glyphs;
    offset->ForeColor = Red;
    offset->CurrentX = 11.5;
    offset->CurrentY = 3;
    PrintText(*offset, "eo");
    // 11.5 rounds to 12, the empty glyph advances to 16, and the offsets of 1 right and 2 down put
    // the block at columns 17 to 19 and rows 5 to 9.
    EXPECT_EQ(BoundsOf(*offset, Red), (Bounds{17, 5, 19, 9})) << "empty glyph advances, offsets apply";
}

TEST_F(PrintTextTest, SizeIsRoundedToWholePointsWithTheBoldFlag) {
    struct Case {
        double Size;
        bool Bold;
        int Expected;
    };
    // Halves go to the even size, 12.5 to 12 and 13.5 to 14, and the smallest size requested is 1,
    // so 0.2 does not become 0.
    for (const Case& c : {Case{9, false, 9}, Case{12.5, true, 12}, Case{13.5, false, 14}, Case{0.2, true, 1}}) {
        Glyphs.Requests.clear();
        S->FontSize = c.Size;
        S->FontBold = c.Bold;
        Print("A", 0, 0);
        ASSERT_EQ(Glyphs.Requests.size(), 1u);
        EXPECT_EQ(Glyphs.Requests[0].Size, c.Expected) << c.Size;
        EXPECT_EQ(Glyphs.Requests[0].Bold, c.Bold);
    }
}

TEST_F(PrintTextTest, CoverageBlendsTheForeColourOverThePicture) {
    struct Case {
        Colour Under, Fore, Expected;
    };
    // Coverage 128 of 255 weights the text colour by 128 and the picture by 127, rounded to
    // nearest. In the second case blue is 250 * 127 / 255 = 124.5 and a little more, so 125, and
    // red is 200 * 128 / 255 = 100.4, so 100.
    const Case cases[] = {
        {White, Black, RGB(127, 127, 127)},
        {RGB(0, 0, 250), RGB(200, 100, 0), RGB(100, 50, 125)},
        {RGB(10, 20, 30), RGB(10, 20, 30), RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        S->Pixels.fill(c.Under);
        S->ForeColor = c.Fore;
        // The half-covered glyph fills columns 0 to 2, column 3 is the gap, and the solid one
        // fills 4 to 6; the three checks below read one pixel from each.
        Print("hA", 0, 0);
        EXPECT_EQ(PixelAt(*S, 1, 1), c.Expected) << std::hex << c.Under << " under " << c.Fore;
        EXPECT_EQ(PixelAt(*S, 5, 1), c.Fore) << "full coverage is the colour exactly";
        EXPECT_EQ(PixelAt(*S, 3, 1), c.Under) << "no coverage leaves the pixel";
    }

    // Two prints a little apart, as a shadowed banner, leave both visible.
    S->Pixels.fill(White);
    S->ForeColor = RGB(200, 200, 200);
    Print("A", 41, 41);
    S->ForeColor = Red;
    Print("A", 40, 40);
    // Red covers (40, 40) to (42, 44), so the grey block's bottom-right corner at (43, 45) is
    // still visible.
    EXPECT_EQ(PixelAt(*S, 43, 45), RGB(200, 200, 200));
    EXPECT_EQ(PixelAt(*S, 40, 40), Red);
}

TEST_F(PrintTextTest, TextIsClippedAtTheEdges) {
    struct Case {
        double X, Y;
        Bounds Expected;
    };
    // Glyphs are cut pixel by pixel, and one that starts off the picture can still show. From (-2,
    // -3), A keeps only column 0, B covers 2 to 4, and of the five rows only 0 and 1 remain.
    const Case cases[] = {
        {298, 197, {298, 197, 299, 199}},
        {-2, -3, {0, 0, 4, 1}},
        {297, 100, {297, 100, 299, 104}},
        {300, 100, {}},
        {-400, -400, {}},
    };
    for (const Case& c : cases) {
        S->Pixels.fill(White);
        Print("AB", c.X, c.Y);
        EXPECT_EQ(BoundsOf(*S, Red), c.Expected) << c.X << ", " << c.Y;
    }
}

TEST_F(PrintTextTest, Utf8IsDecodedAndBadBytesBecomeReplacements) {
    struct Case {
        const char* Name;
        std::string Text;
        std::vector<char32_t> Expected;
    };
    // A cut-off but so far valid sequence gives one U+FFFD, as E3 81 does. Where the second byte
    // is not allowed after the first, each byte gives its own, so E0 80 AF gives three. Literals
    // are split after an escape because a following a or b would be read as another hex digit, and
    // the explicit length 3 keeps the text after the nul.
    const Case cases[] = {
        {"ascii", "Go!", {'G', 'o', '!'}},
        {"two, three and four bytes", "é日→😀", {0xE9, 0x65E5, 0x2192, 0x1F600}},
        {"Japanese", "強い", {0x5F37, 0x3044}},
        {"stray byte", "a\xFF" "b", {'a', 0xFFFD, 'b'}},
        {"lone continuation", "\x80" "a", {0xFFFD, 'a'}},
        {"truncated at the end", "a\xE3\x81", {'a', 0xFFFD}},
        {"truncated before ascii", "\xE3\x81" "a", {0xFFFD, 'a'}},
        {"overlong", "\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"embedded nul", std::string("a\0b", 3), {'a', 0, 'b'}},
    };
    for (const Case& c : cases) {
        Glyphs.Requests.clear();
        Print(c.Text, 0, 0);
        EXPECT_EQ(Glyphs.CodePoints(), c.Expected) << c.Name;
    }
}

TEST_F(PrintTextTest, EmptyTextOrNoGlyphSourceChangesNothing) {
    const auto before = S->Pixels;
    Print("", 10, 10);
    EXPECT_TRUE(S->Pixels == before);
    EXPECT_EQ(S->CurrentX, 10);
    EXPECT_TRUE(Glyphs.Requests.empty());

    // Cleared last, because the earlier checks need the recorder attached to show that empty text
    // asks for no glyphs.
    S->Glyphs = nullptr;
    Print("AB", 10, 10);
    EXPECT_TRUE(S->Pixels == before);
}

}  // namespace
