#include "game/platform/surface.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any sensible drawing, yet small enough that products of two stay exact.
constexpr double CoordinateLimit = 1 << 24;
constexpr int RadiusLimit = 1 << 20;
constexpr int LastX = SurfaceWidth - 1;
constexpr int LastY = SurfaceHeight - 1;

// Rounds halves to even; false for NaN and infinities, which draw nothing.
bool ToPixel(double v, int& out) {
    if (!std::isfinite(v)) return false;
    out = static_cast<int>(std::nearbyint(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
    return true;
}

Colour* Row(Surface& s, int y) { return s.Pixels.data() + y * SurfaceWidth; }

// Horizontal run from x1 to x2 (x1 <= x2) on row y, clipped.
void FillSpan(Surface& s, int y, int x1, int x2, Colour colour) {
    if (y < 0 || y > LastY) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, LastX);
    if (x1 > x2) return;
    Colour* row = Row(s, y);
    std::fill(row + x1, row + x2 + 1, colour);
}

void FillRect(Surface& s, int x1, int y1, int x2, int y2, Colour colour) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, LastX);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, LastY);
    if (x1 > x2 || y1 > y2) return;
    for (int y = y1; y <= y2; ++y) {
        Colour* row = Row(s, y);
        std::fill(row + x1, row + x2 + 1, colour);
    }
}

void DrawColumn(Surface& s, int x, int y1, int y2, Colour colour) {
    if (x < 0 || x > LastX) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, LastY);
    for (int y = y1; y <= y2; ++y) Row(s, y)[x] = colour;
}

// Corners in either order, both inclusive; false when a coordinate is not a number.
bool ToRect(double x1, double y1, double x2, double y2, int& left, int& top, int& right, int& bottom) {
    int a, b, c, d;
    if (!ToPixel(x1, a) || !ToPixel(y1, b) || !ToPixel(x2, c) || !ToPixel(y2, d)) return false;
    left = std::min(a, c);
    right = std::max(a, c);
    top = std::min(b, d);
    bottom = std::max(b, d);
    return true;
}

// Largest x >= 0 inside the ellipse of half-axes rx + 1/2 and ry + 1/2 on row dy, or -1
// past its end. The half-pixel margin gives the pixels a midpoint tracer would pick.
int HalfWidthAt(int64_t rx, int64_t ry, int64_t dy) {
    if (dy > ry) return -1;
    const __int128 a = 2 * rx + 1;
    const __int128 b = 2 * ry + 1;
    // x is inside when 4 x^2 b^2 <= a^2 (b^2 - 4 dy^2).
    const __int128 limit = a * a * (b * b - 4 * static_cast<__int128>(dy) * dy);
    const __int128 scale = 4 * b * b;
    const double ratio = static_cast<double>(limit) / static_cast<double>(scale);
    int64_t x = static_cast<int64_t>(std::sqrt(std::max(ratio, 0.0)));
    while (x > 0 && scale * x * x > limit) --x;
    while (scale * (x + 1) * (x + 1) <= limit) ++x;
    return static_cast<int>(x);
}

void BlendPixel(Colour& pixel, Colour colour, unsigned coverage) {
    if (coverage == 0) return;
    if (coverage >= 255) {
        pixel = colour;
        return;
    }
    const unsigned keep = 255 - coverage;
    auto channel = [&](int shift) -> Colour {
        const unsigned fg = (colour >> shift) & 0xFF;
        const unsigned bg = (pixel >> shift) & 0xFF;
        return ((fg * coverage + bg * keep + 127) / 255) << shift;
    };
    pixel = channel(0) | channel(8) | channel(16);
}

void DrawGlyph(Surface& s, const Glyph& glyph, int penX, int top, Colour colour) {
    if (glyph.Coverage == nullptr || glyph.Width <= 0 || glyph.Height <= 0) return;
    const int gx = penX + glyph.OffsetX;
    const int gy = top + glyph.OffsetY;
    const int col0 = std::max(0, -gx);
    const int col1 = std::min(glyph.Width, SurfaceWidth - gx);
    const int row0 = std::max(0, -gy);
    const int row1 = std::min(glyph.Height, SurfaceHeight - gy);
    for (int r = row0; r < row1; ++r) {
        const uint8_t* cover = glyph.Coverage + static_cast<size_t>(r) * glyph.Width;
        Colour* row = Row(s, gy + r);
        for (int c = col0; c < col1; ++c) BlendPixel(row[gx + c], colour, cover[c]);
    }
}

constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at text[i] and moves i past it. A malformed sequence becomes one
// U+FFFD for its longest valid prefix, so a stray byte never swallows the next character.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return Replacement;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return Replacement;
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) return Replacement;
        cp = (cp << 6) | (byte & 0x3F);
        ++i;
    }
    return cp;
}

}  // namespace

Colour RGB(double red, double green, double blue) {
    auto channel = [](double v) -> Colour {
        double r = std::nearbyint(v);
        if (r > 255) r = 255;
        if (r < 0) r = 0;
        return static_cast<Colour>(r);
    };
    return channel(red) | (channel(green) << 8) | (channel(blue) << 16);
}

void ClearSurface(Surface& s) {
    s.Pixels.fill(s.BackColor);
    s.CurrentX = 0;
    s.CurrentY = 0;
}

void DrawLine(Surface& s, double x1, double y1, double x2, double y2, Colour colour) {
    int ax, ay, bx, by;
    if (!ToPixel(x1, ax) || !ToPixel(y1, ay) || !ToPixel(x2, bx) || !ToPixel(y2, by)) return;
    const bool steep = std::abs(by - ay) > std::abs(bx - ax);
    // Walk the longer axis upwards so a line and its reverse light the same pixels.
    int64_t major0 = steep ? ay : ax, minor0 = steep ? ax : ay;
    int64_t major1 = steep ? by : bx, minor1 = steep ? bx : by;
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const int64_t span = major1 - major0;
    const int64_t rise = std::abs(minor1 - minor0);
    const int64_t step = minor1 >= minor0 ? 1 : -1;
    const int64_t majorLimit = steep ? LastY : LastX;
    const int64_t minorLimit = steep ? LastX : LastY;
    const int64_t first = std::max<int64_t>(major0, 0);
    const int64_t last = std::min<int64_t>(major1, majorLimit);
    if (first > last) return;
    // Minor offset at step i is (2 i rise + span) div (2 span): Bresenham's choice, started
    // at the first on-picture column instead of walking the clipped part.
    const int64_t denominator = 2 * std::max<int64_t>(span, 1);
    const int64_t numerator = 2 * (first - major0) * rise + span;
    int64_t offset = numerator / denominator;
    int64_t remainder = numerator % denominator;
    for (int64_t major = first; major <= last; ++major) {
        const int64_t minor = minor0 + step * offset;
        if (minor >= 0 && minor <= minorLimit) {
            if (steep)
                Row(s, static_cast<int>(major))[minor] = colour;
            else
                Row(s, static_cast<int>(minor))[major] = colour;
        }
        remainder += 2 * rise;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++offset;
        }
    }
}

void DrawBox(Surface& s, double x1, double y1, double x2, double y2, Colour outline) {
    int left, top, right, bottom;
    if (!ToRect(x1, y1, x2, y2, left, top, right, bottom)) return;
    if (s.Fill == FillStyle::Solid) FillRect(s, left, top, right, bottom, s.FillColor);
    FillSpan(s, top, left, right, outline);
    FillSpan(s, bottom, left, right, outline);
    DrawColumn(s, left, top, bottom, outline);
    DrawColumn(s, right, top, bottom, outline);
}

void DrawFilledBox(Surface& s, double x1, double y1, double x2, double y2, Colour colour) {
    int left, top, right, bottom;
    if (!ToRect(x1, y1, x2, y2, left, top, right, bottom)) return;
    FillRect(s, left, top, right, bottom, colour);
}

void DrawCircle(Surface& s, double x, double y, double radius, Colour outline, double aspect) {
    int cx, cy;
    if (!ToPixel(x, cx) || !ToPixel(y, cy)) return;
    if (std::isnan(radius) || radius < 0) radius = 0;
    if (std::isnan(aspect)) aspect = 1;
    aspect = std::fabs(aspect);
    radius = std::min(radius, static_cast<double>(RadiusLimit));
    double horizontal = radius, vertical = radius;
    if (aspect < 1)
        vertical = radius * aspect;
    else if (aspect > 1)
        horizontal = radius / aspect;
    const int64_t rx = static_cast<int64_t>(std::nearbyint(horizontal));
    const int64_t ry = static_cast<int64_t>(std::nearbyint(vertical));
    if (cx + rx < 0 || cx - rx > LastX || cy + ry < 0 || cy - ry > LastY) return;

    // Only the rows dy that put cy - dy or cy + dy on the picture.
    int64_t dyFirst = 0, dyLast = std::max(cy, LastY - cy);
    if (cy < 0) {
        dyFirst = -cy;
        dyLast = LastY - cy;
    } else if (cy > LastY) {
        dyFirst = cy - LastY;
        dyLast = cy;
    }
    dyLast = std::min(dyLast, ry);
    const bool solid = s.Fill == FillStyle::Solid;
    int width = HalfWidthAt(rx, ry, dyFirst);
    for (int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        const int next = HalfWidthAt(rx, ry, dy + 1);
        // The outline on this row reaches inwards to where the next row's ends, so the
        // flat parts near the top and bottom close without gaps.
        const int inner = std::min(width, next + 1);
        for (int side = 0; side < (dy == 0 ? 1 : 2); ++side) {
            const int rowY = static_cast<int>(side == 0 ? cy + dy : cy - dy);
            if (rowY < 0 || rowY > LastY) continue;
            if (solid && inner > 0) FillSpan(s, rowY, cx - inner + 1, cx + inner - 1, s.FillColor);
            FillSpan(s, rowY, cx - width, cx - inner, outline);
            FillSpan(s, rowY, cx + inner, cx + width, outline);
        }
        width = next;
    }
}

void PrintText(Surface& s, std::string_view utf8) {
    if (s.Glyphs == nullptr || utf8.empty()) return;
    int penX, top;
    if (!ToPixel(s.CurrentX, penX) || !ToPixel(s.CurrentY, top)) return;
    const int startX = penX;
    double size = std::nearbyint(std::isfinite(s.FontSize) ? s.FontSize : 0);
    const int points = static_cast<int>(std::clamp(size, 1.0, 1000.0));
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& glyph = s.Glyphs->GetGlyph(NextCodePoint(utf8, i), points, s.FontBold);
        DrawGlyph(s, glyph, penX, top, s.ForeColor);
        penX += glyph.Advance;
    }
    s.CurrentX += penX - startX;
}

void CopySurface(Surface& dst, const Surface& src, RasterOp op) {
    Colour* d = dst.Pixels.data();
    const Colour* from = src.Pixels.data();
    const size_t n = dst.Pixels.size();
    switch (op) {
        case RasterOp::SrcCopy:
            if (d != from) std::copy(from, from + n, d);
            break;
        case RasterOp::SrcAnd:
            for (size_t i = 0; i < n; ++i) d[i] &= from[i];
            break;
        case RasterOp::SrcPaint:
            for (size_t i = 0; i < n; ++i) d[i] |= from[i];
            break;
    }
}
