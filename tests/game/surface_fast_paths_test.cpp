// The surface's fast paths against plain per-pixel versions of the same drawing, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "game/platform/surface_grey.h"
#include "game/platform/surface.h"

namespace {

// The blend of one coverage value as it was first written, one pixel at a time.
void ReferenceBlend(Colour& pixel, Colour colour, unsigned coverage) {
    if (coverage == 0) return;
    if (coverage >= 255) {
        pixel = colour;
        return;
    }
    const unsigned keep = 255 - coverage;
    Colour out = 0;
    for (int shift : {0, 8, 16}) {
        const unsigned fg = (colour >> shift) & 0xFF;
        const unsigned bg = (pixel >> shift) & 0xFF;
        out |= ((fg * coverage + bg * keep + 127) / 255) << shift;
    }
    pixel = out;
}

// Glyphs of random coverage: long bare and fully inked runs with antialiased edges between,
// widths that are not whole multiples of eight.
struct RandomGlyphs : GlyphSource {
    std::vector<std::vector<uint8_t>> Bitmaps;
    std::vector<Glyph> Glyphs;
    explicit RandomGlyphs(std::mt19937& rng) {
        for (int k = 0; k < 16; ++k) {
            const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 80);
            std::vector<uint8_t> cover(static_cast<size_t>(w) * h);
            uint8_t run = 0;
            for (uint8_t& c : cover) {
                const unsigned r = rng() % 16;
                if (r == 0) run = 0;
                if (r == 1) run = 255;
                c = r < 12 ? run : static_cast<uint8_t>(rng());
            }
            Bitmaps.push_back(std::move(cover));
            const int ox = static_cast<int>(rng() % 9) - 4, oy = static_cast<int>(rng() % 9) - 4;
            Glyphs.push_back(Glyph{w + static_cast<int>(rng() % 5), ox, oy, w, h, nullptr});
        }
        for (size_t k = 0; k < Glyphs.size(); ++k) Glyphs[k].Coverage = Bitmaps[k].data();
    }
    const Glyph& GetGlyph(char32_t cp, int, bool) override { return Glyphs[cp % Glyphs.size()]; }
};

void ReferencePrint(Surface& s, GlyphSource& glyphs, const std::string& text, int penX, int top, Colour colour,
                    int firstRow = 0, int lastRow = SurfaceHeight - 1) {
    for (char ch : text) {
        const Glyph& g = glyphs.GetGlyph(static_cast<unsigned char>(ch), 0, false);
        for (int r = 0; r < g.Height; ++r)
            for (int c = 0; c < g.Width; ++c) {
                const int x = penX + g.OffsetX + c, y = top + g.OffsetY + r;
                if (x >= 0 && x < SurfaceWidth && y >= 0 && y < SurfaceHeight && y >= firstRow && y <= lastRow)
                    ReferenceBlend(s.Pixels[y * SurfaceWidth + x], colour, g.Coverage[r * g.Width + c]);
            }
        penX += g.Advance;
    }
}

// Pictures of a few colours, now and then with a fourth byte, which a blend drops.
void FillRandomly(Surface& s, std::mt19937& rng, bool fourthBytes) {
    const Colour palette[] = {0, 0xFFFFFF, 0x7F7F7F, 0x102030, 0xFAFAFA};
    for (Colour& p : s.Pixels) {
        p = rng() % 4 ? palette[rng() % 5] : static_cast<Colour>(rng() & 0xFFFFFF);
        if (fourthBytes && rng() % 50 == 0) p |= 0x5A000000;
    }
}

TEST(SurfaceFastPaths, DivisionBy255InSixteenBitLanes) {
    // Every sum a blend can form: fg coverage + bg (255 - coverage) + 127.
    for (unsigned v = 0; v <= 255 * 255 + 127; ++v) ASSERT_EQ((v + 1) * 257 >> 16, v / 255) << v;
}

TEST(SurfaceFastPaths, PrintedTextBlendsAsPixelByPixel) {
    std::mt19937 rng(11);
    RandomGlyphs glyphs(rng);
    auto fast = std::make_unique<Surface>();
    auto plain = std::make_unique<Surface>();
    fast->Glyphs = &glyphs;
    for (int round = 0; round < 400; ++round) {
        FillRandomly(*fast, rng, round % 3 == 0);
        *plain = *fast;
        std::string text;
        for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) text += static_cast<char>('a' + rng() % 26);
        // Some prints hang over an edge of the picture.
        const int x = static_cast<int>(rng() % 360) - 40, y = static_cast<int>(rng() % 260) - 40;
        Colour colour = round % 4 ? static_cast<Colour>(rng() & 0xFFFFFF) : static_cast<Colour>(rng());
        fast->CurrentX = x;
        fast->CurrentY = y;
        fast->ForeColor = colour;
        PrintText(*fast, text);
        ReferencePrint(*plain, glyphs, text, x, y, colour);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << "round " << round << " \"" << text << "\" at " << x << ", " << y;
    }
}

Colour GreyOf(uint8_t level) { return RGB(level, level, level); }

// Grey text composed as levels against the pixel-by-pixel blend of the same print, on grey
// pictures of every kind (plain, noisy), with prints over the edges and rows cut off.
TEST(SurfaceFastPaths, GreyTextBlendsAsColourTextOnGreyPictures) {
    std::mt19937 rng(14);
    RandomGlyphs glyphs(rng);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>();
    auto levels = std::make_unique<GreyPicture>();
    fast->Glyphs = &glyphs;
    const int rows[][2] = {{0, 199}, {-30, 250}, {40, 90}, {120, 120}, {30, 29}, {180, 260}};
    for (int round = 0; round < 600; ++round) {
        const bool plainBack = round % 2 == 0;
        const auto ground = static_cast<uint8_t>(rng());
        for (int y = 0; y < SurfaceHeight; ++y)
            for (int x = 0; x < GreyPicture::Stride; ++x) {
                const auto l = plainBack ? ground : static_cast<uint8_t>(rng());
                levels->Levels[y * GreyPicture::Stride + x] = l;
                if (x < SurfaceWidth) plain->Pixels[y * SurfaceWidth + x] = GreyOf(l);
            }
        const auto before = levels->Levels;
        std::string text;
        for (int n = 1 + static_cast<int>(rng() % 6); n > 0; --n) text += static_cast<char>('a' + rng() % 26);
        const int x = static_cast<int>(rng() % 360) - 40, y = static_cast<int>(rng() % 260) - 40;
        const auto level = static_cast<uint8_t>(round % 5 == 0 ? 255 * (rng() % 2) : rng());
        const auto& range = rows[round % std::size(rows)];
        fast->CurrentX = x + 0.5;  // halves to even, as every print rounds its place
        fast->CurrentY = y;
        fast->ForeColor = GreyOf(level);
        PrintGreyInRows(*fast, *levels, text, range[0], range[1]);
        const int penX = static_cast<int>(std::nearbyint(x + 0.5));
        ReferencePrint(*plain, glyphs, text, penX, y, GreyOf(level), range[0], range[1]);
        for (int py = 0; py < SurfaceHeight; ++py)
            for (int px = 0; px < GreyPicture::Stride; ++px) {
                const uint8_t l = levels->Levels[py * GreyPicture::Stride + px];
                if (px >= SurfaceWidth)
                    ASSERT_EQ(l, before[py * GreyPicture::Stride + px]) << "slack past row " << py << " written";
                else
                    ASSERT_EQ(GreyOf(l), PixelAt(*plain, px, py)) << "round " << round << " \"" << text << "\" at " << x
                                                                << ", " << y << ": pixel " << px << ", " << py;
            }
        auto pen = std::make_unique<Surface>(*fast);
        pen->CurrentX = x + 0.5;
        PrintText(*pen, text);
        ASSERT_EQ(fast->CurrentX, pen->CurrentX) << "the pen moves as a print moves it";
    }
}

// Laying grey levels on: an OR copy of the mask and an AND copy of the picture as pictures
// of greys, and the picture kept as colours, on the rows asked for and nowhere else.
TEST(SurfaceFastPaths, GreyLevelsLaidOnAsOrThenAndCopies) {
    std::mt19937 rng(15);
    auto dst = std::make_unique<Surface>(), kept = std::make_unique<Surface>();
    auto maskColours = std::make_unique<Surface>(), pictureColours = std::make_unique<Surface>();
    auto mask = std::make_unique<GreyPicture>(), picture = std::make_unique<GreyPicture>();
    const int ranges[][2] = {{0, 199}, {-5, 3}, {150, 400}, {60, 60}, {10, 9}};
    for (const auto& range : ranges)
        for (int withMask = 0; withMask < 2; ++withMask)
            for (int keep = 0; keep < 2; ++keep) {
                FillRandomly(*dst, rng, true);
                FillRandomly(*kept, rng, true);
                for (int y = 0; y < SurfaceHeight; ++y)
                    for (int x = 0; x < GreyPicture::Stride; ++x) {
                        const size_t at = static_cast<size_t>(y) * GreyPicture::Stride + x;
                        mask->Levels[at] = static_cast<uint8_t>(rng() % 3 ? 0 : rng());
                        picture->Levels[at] = static_cast<uint8_t>(rng() % 3 ? 255 : rng());
                        if (x >= SurfaceWidth) continue;
                        maskColours->Pixels[y * SurfaceWidth + x] = GreyOf(mask->Levels[at]);
                        pictureColours->Pixels[y * SurfaceWidth + x] = GreyOf(picture->Levels[at]);
                    }
                auto plain = std::make_unique<Surface>(*dst), plainKept = std::make_unique<Surface>(*kept);
                if (withMask) CopySurfaceRows(*plain, *maskColours, RasterOp::SrcPaint, range[0], range[1]);
                CopySurfaceRows(*plain, *pictureColours, RasterOp::SrcAnd, range[0], range[1]);
                if (keep) CopySurfaceRows(*plainKept, *pictureColours, RasterOp::SrcCopy, range[0], range[1]);
                OrThenAndGreyRows(*dst, withMask ? mask.get() : nullptr, *picture, keep ? kept.get() : nullptr,
                                  range[0], range[1]);
                ASSERT_TRUE(dst->Pixels == plain->Pixels)
                    << "rows " << range[0] << ".." << range[1] << (withMask ? " with" : " without") << " a mask";
                ASSERT_TRUE(kept->Pixels == plainKept->Pixels) << "kept rows " << range[0] << ".." << range[1];
            }
}

// Rows read whole before any pixel is ANDed: the same pictures as the AND row by row, on
// pictures that lose no bit, that lose one in a few rows, and that lose many.
TEST(SurfaceFastPaths, AndWholeRowsAsAndRowsWithColour) {
    std::mt19937 rng(16);
    auto dst = std::make_unique<Surface>(), plain = std::make_unique<Surface>();
    const int ranges[][2] = {{0, 199}, {-5, 3}, {150, 400}, {60, 60}, {10, 9}};
    for (Colour colour : {White, Black, 0xFFFFFFFFu, 0x00FF00FFu})
        for (const auto& range : ranges)
            for (int lost : {0, 1, 50}) {
                for (Colour& p : dst->Pixels) p = static_cast<Colour>(rng() & 0xFFFFFF);
                for (int k = 0; k < lost; ++k) dst->Pixels[rng() % dst->Pixels.size()] |= 0x5A000000;
                *plain = *dst;
                AndWholeRowsWithColour(*dst, colour, range[0], range[1]);
                AndRowsWithColour(*plain, colour, range[0], range[1]);
                ASSERT_TRUE(dst->Pixels == plain->Pixels)
                    << std::hex << colour << std::dec << " rows " << range[0] << ".." << range[1] << ", " << lost;
            }
}

TEST(SurfaceFastPaths, RowPiecesOfCopiesAndMasks) {
    std::mt19937 rng(12);
    auto dst = std::make_unique<Surface>(), src = std::make_unique<Surface>(), plain = std::make_unique<Surface>();
    const int ranges[][2] = {{0, 199}, {-5, 3}, {150, 400}, {60, 60}, {10, 9}, {-20, -1}};
    for (RasterOp op : {RasterOp::SrcCopy, RasterOp::SrcAnd, RasterOp::SrcPaint})
        for (const auto& range : ranges) {
            FillRandomly(*dst, rng, true);
            FillRandomly(*src, rng, true);
            *plain = *dst;
            CopySurfaceRows(*dst, *src, op, range[0], range[1]);
            auto whole = std::make_unique<Surface>(*plain);
            CopySurface(*whole, *src, op);
            for (int y = 0; y < SurfaceHeight; ++y)
                for (int x = 0; x < SurfaceWidth; ++x) {
                    const Colour under = PixelAt(*plain, x, y), over = PixelAt(*src, x, y);
                    const Colour copied = op == RasterOp::SrcCopy ? over : op == RasterOp::SrcAnd ? under & over : under | over;
                    ASSERT_EQ(PixelAt(*whole, x, y), copied) << "op " << int(op) << " whole at " << x << ", " << y;
                    const bool inside = y >= range[0] && y <= range[1];
                    ASSERT_EQ(PixelAt(*dst, x, y), PixelAt(inside ? *whole : *plain, x, y))
                        << "op " << int(op) << " rows " << range[0] << ".." << range[1] << " at " << x << ", " << y;
                }
        }
    for (Colour colour : {White, Black, 0xFFFFFFFFu, 0x00FF00FFu})
        for (const auto& range : ranges) {
            FillRandomly(*dst, rng, true);
            *plain = *dst;
            AndRowsWithColour(*dst, colour, range[0], range[1]);
            for (int y = 0; y < SurfaceHeight; ++y)
                for (int x = 0; x < SurfaceWidth; ++x) {
                    const bool inside = y >= range[0] && y <= range[1];
                    const Colour before = PixelAt(*plain, x, y);
                    ASSERT_EQ(PixelAt(*dst, x, y), inside ? (before & colour) : before)
                        << std::hex << colour << std::dec << " rows " << range[0] << ".." << range[1];
                }
        }
}

// The iris mask ORed straight onto the picture in the pass that ANDs the caption's picture
// on, against a picture cleared to the colour with the solid black disc drawn on it and
// the two copies: small, huge, flat, tall, clipped and odd discs, and no disc at all.
TEST(SurfaceFastPaths, OrAroundDiscThenAndAsAnOrCopyOfTheDrawnMaskThenAnAndCopy) {
    std::mt19937 rng(14);
    std::uniform_real_distribution<double> place(-400, 700), size(0, 500), shape(0, 3);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>(), mask = std::make_unique<Surface>();
    auto picture = std::make_unique<Surface>();
    struct Disc {
        double X, Y, Radius, Aspect;
    };
    std::vector<Disc> discs = {{150, 100, 448, 0.66}, {150, 100, 0.4, 0.66}, {150, 100, 0, 1}, {-10, 50, 30, 1},
                               {150, 100, 1e9, 0.5}, {150, 100, std::nan(""), 1}, {150, 100, 20, std::nan("")},
                               {std::nan(""), 100, 20, 1}, {299.5, 199.5, 3, -2}, {150, -100, 20000, 0.001}};
    for (int k = 0; k < 300; ++k) discs.push_back({place(rng), place(rng) / 2, size(rng) * (k % 5 ? 1 : 0.05), shape(rng)});
    for (size_t k = 0; k <= discs.size(); ++k) {
        const bool noDisc = k == discs.size();
        const Disc d = noDisc ? Disc{} : discs[k];
        const Colour colour = rng() % 3 ? White : static_cast<Colour>(rng());
        FillRandomly(*fast, rng, true);
        FillRandomly(*picture, rng, rng() % 2 == 0);
        *plain = *fast;
        if (noDisc)
            OrThenAnd(*fast, colour, *picture);
        else
            OrAroundDiscThenAnd(*fast, colour, *picture, d.X, d.Y, d.Radius, d.Aspect);
        mask->BackColor = colour;
        mask->Fill = FillStyle::Solid;
        mask->FillColor = Black;
        ClearSurface(*mask);
        if (!noDisc) DrawCircle(*mask, d.X, d.Y, d.Radius, Black, d.Aspect);
        CopySurface(*plain, *mask, RasterOp::SrcPaint);
        CopySurface(*plain, *picture, RasterOp::SrcAnd);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << d.X << ", " << d.Y << " r " << d.Radius << " aspect " << d.Aspect;
        // A picture ANDed with itself: only the OR is left to show.
        *plain = *fast;
        OrAroundDiscThenAnd(*fast, colour, *fast, d.X, d.Y, d.Radius, d.Aspect);
        ClearSurface(*mask);
        DrawCircle(*mask, d.X, d.Y, d.Radius, Black, d.Aspect);
        CopySurface(*plain, *mask, RasterOp::SrcPaint);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << "onto itself: " << d.X << ", " << d.Y << " r " << d.Radius;
    }
    FillRandomly(*fast, rng, true);
    *plain = *fast;
    OrRowsWithColour(*fast, 0x00808080, 20, 250);
    for (int y = 0; y < SurfaceHeight; ++y)
        for (int x = 0; x < SurfaceWidth; ++x)
            ASSERT_EQ(PixelAt(*fast, x, y), PixelAt(*plain, x, y) | (y >= 20 ? 0x00808080u : 0u)) << x << ", " << y;
}

// A circle's outline row by row as the plain rows walk draws it: row dy (0 <= dy <= r) of
// a circle of radius r reaches out to w(dy), the widest x with 4 x^2 <= a^2 - 4 dy^2 for
// a = 2 r + 1, and in to one past where the next row ends, or to w(dy) if that is nearer.
int64_t HalfWidth(int64_t r, int64_t dy) {
    const int64_t a = 2 * r + 1, room = a * a - 4 * dy * dy;
    if (room < 0) return -1;
    int64_t x = static_cast<int64_t>(std::sqrt(static_cast<double>(room) / 4));
    while (x > 0 && 4 * x * x > room) --x;
    while (4 * (x + 1) * (x + 1) <= room) ++x;
    return x;
}

// With fill, the pixels between the two sides of the outline on each row in the fill colour.
void ReferenceCircle(Surface& s, double x, double y, double radius, Colour outline, const Colour* fill) {
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    const int64_t cx = static_cast<int64_t>(std::nearbyint(std::clamp(x, -1e7, 1e7)));
    const int64_t cy = static_cast<int64_t>(std::nearbyint(std::clamp(y, -1e7, 1e7)));
    if (std::isnan(radius) || radius < 0) radius = 0;
    const int64_t r = static_cast<int64_t>(std::nearbyint(std::min(radius, 1048576.0)));
    for (int row = 0; row < SurfaceHeight; ++row) {
        const int64_t dy = std::abs(row - cy);
        if (dy > r) continue;
        const int64_t width = HalfWidth(r, dy), inner = std::min(width, HalfWidth(r, dy + 1) + 1);
        const int64_t left = std::max<int64_t>(cx - width, 0), right = std::min<int64_t>(cx + width, SurfaceWidth - 1);
        for (int64_t px = left; px <= right; ++px) {
            const int64_t dx = std::abs(px - cx);
            if (dx >= inner && dx <= width) s.Pixels[row * SurfaceWidth + px] = outline;
            if (fill && dx < inner) s.Pixels[row * SurfaceWidth + px] = *fill;
        }
    }
}

// Outlines of every size, on the picture, hanging over each edge and corner, and off it;
// fractional centres and radii round halves to even; past the traced sizes the rows walk
// takes over, and must agree too.
TEST(SurfaceFastPaths, CircleOutlinesAsTheRowsWalkDrawsThem) {
    std::mt19937 rng(16);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>();
    std::vector<std::unique_ptr<Surface>> backgrounds;
    for (int k = 0; k < 4; ++k) {
        backgrounds.push_back(std::make_unique<Surface>());
        FillRandomly(*backgrounds.back(), rng, true);
    }
    struct Circle {
        double X, Y, Radius;
    };
    std::vector<Circle> circles = {{150, 100, 0},     {150, 100, 99},     {150, 100, 100},   {0, 0, 5},
                                   {299, 199, 5},     {-3, 100, 3},       {-4, 100, 3},      {150, 202.5, 3},
                                   {150, 100, 320},   {150, 100, 321},    {-300, 100, 320},  {620, -221, 320},
                                   {150.5, 99.5, 2.5}, {151.5, 98.5, 3.5}, {150, 100, -2},    {150, 100, std::nan("")},
                                   {std::nan(""), 100, 5}, {150, 1e300, 5}, {150, 100, 1e30}, {40, 50, 1e5}};
    // Every traced size: centred, over a corner, and centred off the picture.
    for (int r = 0; r <= 322; ++r)
        for (const Circle c : {Circle{150, 100, double(r)}, Circle{4, 195, double(r)}, Circle{-r / 2.0, 60, double(r)}})
            circles.push_back(c);
    std::uniform_real_distribution<double> place(-350, 650), size(0, 1);
    for (int k = 0; k < 4000; ++k) {
        // Mostly the sizes the rings have, now and then up to the traced limit and beyond.
        const double radius = k % 7 == 0 ? size(rng) * 400 : size(rng) * size(rng) * 150;
        double x = place(rng), y = place(rng) * 0.7;
        if (k % 3 == 0) x = std::floor(x) + 0.5, y = std::floor(y) + 0.5;
        circles.push_back({x, y, k % 5 == 0 ? std::floor(radius) + 0.5 : radius});
    }
    for (const Circle& c : circles) {
        *fast = *backgrounds[rng() % backgrounds.size()];
        *plain = *fast;
        const Colour colour = static_cast<Colour>(rng());
        DrawCircle(*fast, c.X, c.Y, c.Radius, colour);
        ReferenceCircle(*plain, c.X, c.Y, c.Radius, colour, nullptr);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << c.X << ", " << c.Y << " r " << c.Radius;
    }
}

// Filled circles, whose rows are kept for the small sizes: every kept size and a few past
// them, on the picture, over its edges and corners and off it.
TEST(SurfaceFastPaths, FilledCirclesAsTheRowsWalkFillsThem) {
    std::mt19937 rng(18);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>(), background = std::make_unique<Surface>();
    FillRandomly(*background, rng, true);
    std::uniform_real_distribution<double> place(-80, 380), size(0, 70);
    std::vector<std::array<double, 3>> circles;
    for (int r = 0; r <= 70; ++r)
        for (const std::array<double, 3> c : {std::array<double, 3>{150, 100, double(r)}, {2, 197, double(r)},
                                               {-r / 2.0, 30, double(r)}, {150, 199.0 + r, double(r)}})
            circles.push_back(c);
    for (int k = 0; k < 2000; ++k) circles.push_back({place(rng), place(rng) * 0.7, size(rng)});
    for (const auto& [x, y, radius] : circles) {
        *fast = *background;
        fast->Fill = FillStyle::Solid;
        fast->FillColor = static_cast<Colour>(rng());
        *plain = *fast;
        const Colour outline = static_cast<Colour>(rng());
        DrawCircle(*fast, x, y, radius, outline);
        ReferenceCircle(*plain, x, y, radius, outline, &fast->FillColor);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << x << ", " << y << " r " << radius;
    }
}

// Concentric outlines placed once against DrawCircle in turn: the rings' five radii with
// their two colours, crossing edges and wholly off, radii out of order, negative, not a
// number and past the traced sizes, and filled circles, which keep to DrawCircle.
TEST(SurfaceFastPaths, ConcentricCirclesAsDrawnOneByOne) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> place(-400, 700), size(0, 1);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>(), background = std::make_unique<Surface>();
    FillRandomly(*background, rng, true);
    for (int k = 0; k < 3000; ++k) {
        const double r = k % 9 == 0 ? size(rng) * 500 : size(rng) * size(rng) * 140;
        double x = place(rng), y = place(rng) * 0.7;
        if (k % 4 == 0) x = std::floor(x) + 0.5, y = std::floor(y) + 0.5;
        if (k == 0) x = std::nan("");
        double radii[5] = {r - 2, r - 1, r, r + 1, r + 2};
        if (k % 5 == 1) std::shuffle(std::begin(radii), std::end(radii), rng);
        if (k % 11 == 2) radii[rng() % 5] = std::nan("");
        const Colour outer = static_cast<Colour>(rng()), inner = static_cast<Colour>(rng());
        const Colour colours[5] = {outer, inner, inner, inner, outer};
        *fast = *background;
        fast->Fill = k % 13 == 3 ? FillStyle::Solid : FillStyle::Transparent;
        fast->FillColor = inner ^ outer;
        *plain = *fast;
        DrawConcentricCircles(*fast, x, y, radii, colours, 5);
        for (int j = 0; j < 5; ++j) DrawCircle(*plain, x, y, radii[j], colours[j]);
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << x << ", " << y << " r " << r << " case " << k;
    }
}

// Level and upright lines are filled as spans and columns: every pixel between the ends,
// rounded halves to even and clipped, as the walk lights them; nothing else changes.
TEST(SurfaceFastPaths, LevelAndUprightLinesLightEveryPixelBetweenTheirEnds) {
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> along(-500, 800), across(-5, 305);
    auto fast = std::make_unique<Surface>(), plain = std::make_unique<Surface>();
    for (int k = 0; k < 3000; ++k) {
        const bool level = k % 2 == 0;
        // Whole, half and any coordinates; the far ends now and then huge.
        double a = along(rng), b = along(rng), c = across(rng) * (level ? 200.0 / 300 : 1);
        if (k % 3 == 1) a = std::floor(a) + 0.5, b = std::floor(b) + 0.5, c = std::floor(c) + 0.5;
        if (k % 50 == 0) b = k % 100 == 0 ? 1e12 : -1e12;
        FillRandomly(*fast, rng, false);
        *plain = *fast;
        const Colour colour = static_cast<Colour>(rng() & 0xFFFFFF);
        if (level)
            DrawLine(*fast, a, c, b, c, colour);
        else
            DrawLine(*fast, c, a, c, b, colour);
        const int from = static_cast<int>(std::nearbyint(std::clamp(std::min(a, b), -1e7, 1e7)));
        const int to = static_cast<int>(std::nearbyint(std::clamp(std::max(a, b), -1e7, 1e7)));
        const int at = static_cast<int>(std::nearbyint(c));
        for (int i = std::max(from, 0); i <= std::min(to, (level ? SurfaceWidth : SurfaceHeight) - 1); ++i) {
            const int x = level ? i : at, y = level ? at : i;
            if (x >= 0 && x < SurfaceWidth && y >= 0 && y < SurfaceHeight) plain->Pixels[y * SurfaceWidth + x] = colour;
        }
        ASSERT_TRUE(fast->Pixels == plain->Pixels) << (level ? "level " : "upright ") << a << " to " << b << " at " << c;
    }
}

// The rows a print changes lie within those TextRows names, and the first and last of them
// are changed when their glyph has ink at its edges.
TEST(SurfaceFastPaths, TextRowsHoldWhatAPrintTouches) {
    std::mt19937 rng(13);
    RandomGlyphs glyphs(rng);
    for (auto& bitmap : glyphs.Bitmaps) bitmap.assign(bitmap.size(), 255);
    auto s = std::make_unique<Surface>();
    s->Glyphs = &glyphs;
    for (int round = 0; round < 300; ++round) {
        ClearSurface(*s);
        std::string text;
        for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) text += static_cast<char>('a' + rng() % 26);
        const double y = static_cast<int>(rng() % 300) - 50 + (rng() % 2 ? 0.5 : 0.25);
        s->CurrentX = 20;
        s->CurrentY = y;
        s->ForeColor = Black;
        PrintText(*s, text);
        int changedFirst = SurfaceHeight, changedLast = -1;
        for (int r = 0; r < SurfaceHeight; ++r)
            for (int x = 0; x < SurfaceWidth; ++x)
                if (PixelAt(*s, x, r) != White) {
                    changedFirst = std::min(changedFirst, r);
                    changedLast = std::max(changedLast, r);
                }
        int first = 0, last = -1;
        const bool any = TextRows(*s, text, y, 9, first, last);
        ASSERT_EQ(any, changedLast >= 0) << text << " at " << y;
        if (any) {
            EXPECT_EQ(first, changedFirst) << text << " at " << y;
            EXPECT_EQ(last, changedLast) << text << " at " << y;
        }
    }
}

}  // namespace
