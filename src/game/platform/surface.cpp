#include "game/platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/platform/surface_pixels.h"

using namespace surface_pixels;

namespace {

constexpr int RadiusLimit = 1 << 20;
constexpr int MaxTracedRadius = 320;

void FillPixels(Colour* p, int count, Colour colour) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Long runs (whole rows, whole pictures) by the processor's string store: memset's speed,
    // twice that of sixteen bytes a store.
    if (count >= 256) {
        size_t n = static_cast<size_t>(count);
        asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(colour) : "memory");
        return;
    }
#endif
    const Pixels4 four = {colour, colour, colour, colour};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        Store4(p + i, four);
        Store4(p + i + 4, four);
    }
    for (; i < count; ++i) p[i] = colour;
}

// Horizontal run from x1 to x2 on a row, clipped at the sides; nothing when x1 > x2.
inline void FillRowSpan(Colour* row, int x1, int x2, Colour colour) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, LastX);
    if (x1 <= x2) FillPixels(row + x1, x2 - x1 + 1, colour);
}

void FillSpan(Surface& s, int y, int x1, int x2, Colour colour) {
    if (y >= 0 && y <= LastY) FillRowSpan(Row(s, y), x1, x2, colour);
}

void FillRect(Surface& s, int x1, int y1, int x2, int y2, Colour colour) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, LastX);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, LastY);
    if (x1 > x2 || y1 > y2) return;
    if (x1 == 0 && x2 == LastX) return FillPixels(Row(s, y1), (y2 - y1 + 1) * SurfaceWidth, colour);
    for (int y = y1; y <= y2; ++y) FillPixels(Row(s, y) + x1, x2 - x1 + 1, colour);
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

// One row of an ellipse: outline from width down to inner on both sides of cx, fill between.
// Inside: the whole ellipse is known to lie on the picture, so nothing needs clipping.
template <bool Inside>
inline void PaintEllipseRow(Surface& s, int64_t rowY, int cx, int width, int inner, Colour outline, bool solid) {
    if (!Inside && (rowY < 0 || rowY > LastY)) return;
    Colour* row = Row(s, static_cast<int>(rowY));
    if (Inside) {
        if (inner == width) {
            row[cx - width] = outline;
            row[cx + width] = outline;
        } else {
            for (int px = cx - width; px <= cx - inner; ++px) row[px] = outline;
            for (int px = cx + inner; px <= cx + width; ++px) row[px] = outline;
        }
        if (solid && inner > 0) FillPixels(row + cx - inner + 1, 2 * inner - 1, s.FillColor);
        return;
    }
    if (inner == width) {
        if (static_cast<unsigned>(cx - width) <= LastX) row[cx - width] = outline;
        if (static_cast<unsigned>(cx + width) <= LastX) row[cx + width] = outline;
    } else {
        const int leftFrom = std::max(cx - width, 0), leftTo = std::min(cx - inner, LastX);
        const int rightFrom = std::max(cx + inner, 0), rightTo = std::min(cx + width, LastX);
        for (int px = leftFrom; px <= leftTo; ++px) row[px] = outline;
        for (int px = rightFrom; px <= rightTo; ++px) row[px] = outline;
    }
    const int fillFrom = std::max(cx - inner + 1, 0), fillTo = std::min(cx + inner - 1, LastX);
    if (solid && fillFrom <= fillTo) FillPixels(row + fillFrom, fillTo - fillFrom + 1, s.FillColor);
}

// The outline of a circle, the same pixels as DrawEllipseRows gives, traced over one octant
// (the rows where it is at least as wide as high) and mirrored eight ways. The impact rings
// are dozens of these a frame; this skips the flat rows, whose spans cost the most.
template <bool Inside>
void DrawCircleOutline(Surface& s, int cx, int cy, int64_t r, Colour outline) {
    auto plot = [&](int px, int py) {
        if (Inside || (static_cast<unsigned>(px) <= LastX && static_cast<unsigned>(py) <= LastY))
            Row(s, py)[px] = outline;
    };
    const int64_t a = 2 * r + 1;
    const int64_t a2 = a * a;
    const int64_t scale = 4 * a2;
    int64_t limit = a2 * a2;
    int64_t x = r;
    int64_t scaledSquare = scale * x * x;
    for (int dy = 0; x >= dy; ++dy) {
        const int width = static_cast<int>(x);
        limit -= a2 * 4 * (2 * static_cast<int64_t>(dy) + 1);
        while (x >= 0 && scaledSquare > limit) {
            scaledSquare -= scale * (2 * x - 1);
            --x;
        }
        for (int px = std::max(std::min(width, static_cast<int>(x) + 1), dy); px <= width; ++px) {
            plot(cx + px, cy + dy);
            plot(cx - px, cy + dy);
            plot(cx + px, cy - dy);
            plot(cx - px, cy - dy);
            plot(cx + dy, cy + px);
            plot(cx - dy, cy + px);
            plot(cx + dy, cy - px);
            plot(cx - dy, cy - px);
        }
    }
}

// Rows dyFirst..dyLast of the ellipse centred on (cx, cy), mirrored above and below. A
// pixel is inside when it lies within half-axes rx + 1/2 and ry + 1/2, the pixels a midpoint
// tracer would pick: on row dy that is 4 x^2 b^2 <= a^2 (b^2 - 4 dy^2), a = 2 rx + 1,
// b = 2 ry + 1. The half-width is walked down row by row with additions only; Int must hold
// a^2 b^2.
template <typename Int, typename RowSink>
void WalkEllipseRows(int64_t rx, int64_t ry, int64_t dyFirst, int64_t dyLast, RowSink&& row) {
    const Int a = 2 * static_cast<Int>(rx) + 1;
    const Int b = 2 * static_cast<Int>(ry) + 1;
    const Int a2 = a * a;
    const Int scale = 4 * b * b;
    const Int dy0 = dyFirst;
    Int limit = a2 * (b * b - 4 * dy0 * dy0);
    Int x = static_cast<Int>(std::sqrt(std::max(static_cast<double>(limit) / static_cast<double>(scale), 0.0)));
    while (x >= 0 && scale * x * x > limit) --x;
    while (scale * (x + 1) * (x + 1) <= limit) ++x;
    Int scaledSquare = scale * x * x;  // kept equal to scale * x^2, also at x = -1
    for (int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        const int width = static_cast<int>(x);
        limit -= a2 * 4 * (2 * static_cast<Int>(dy) + 1);
        // Along the steep sides the half-width shrinks by at most one a row: take that step
        // without a branch, and loop only on the flat parts near the top and bottom.
        const bool shrink = x >= 0 && scaledSquare > limit;
        scaledSquare -= shrink ? scale * (2 * x - 1) : 0;
        x -= shrink;
        while (x >= 0 && scaledSquare > limit) {
            scaledSquare -= scale * (2 * x - 1);
            --x;
        }
        // The outline on this row reaches inwards to where the next row's ends, so the
        // flat parts near the top and bottom close without gaps.
        const int inner = std::min(width, static_cast<int>(x) + 1);
        row(dy, width, inner);
    }
}

template <typename Int, bool Inside>
void DrawEllipseRows(Surface& s, int cx, int cy, int64_t rx, int64_t ry, int64_t dyFirst, int64_t dyLast,
                     Colour outline, bool solid) {
    WalkEllipseRows<Int>(rx, ry, dyFirst, dyLast, [&](int64_t dy, int width, int inner) {
        // At dy 0 both calls paint the same row, which costs less than a test.
        PaintEllipseRow<Inside>(s, cy + dy, cx, width, inner, outline, solid);
        PaintEllipseRow<Inside>(s, cy - dy, cx, width, inner, outline, solid);
    });
}

// Where DrawCircle puts an ellipse: its pixel centre and half-axes, the rows dy that reach
// the picture, and whether it lies wholly on it. False when nothing of it is drawn.
struct PlacedEllipse {
    int Cx, Cy;
    int64_t Rx, Ry, DyFirst, DyLast;
    bool Inside;
};

bool PlaceEllipse(double x, double y, double radius, double aspect, PlacedEllipse& e) {
    int cx, cy;
    if (!ToPixel(x, cx) || !ToPixel(y, cy)) return false;
    if (std::isnan(radius) || radius < 0) radius = 0;
    if (std::isnan(aspect)) aspect = 1;
    aspect = std::fabs(aspect);
    radius = std::min(radius, static_cast<double>(RadiusLimit));
    double horizontal = radius, vertical = radius;
    if (aspect < 1)
        vertical = radius * aspect;
    else if (aspect > 1)
        horizontal = radius / aspect;
    // Both lie in 0 .. RadiusLimit here.
    const int64_t rx = static_cast<int64_t>(NearestWhole(horizontal));
    const int64_t ry = static_cast<int64_t>(NearestWhole(vertical));
    if (cx + rx < 0 || cx - rx > LastX || cy + ry < 0 || cy - ry > LastY) return false;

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
    const bool inside = cx - rx >= 0 && cx + rx <= LastX && cy - ry >= 0 && cy + ry <= LastY;
    e = PlacedEllipse{cx, cy, rx, ry, inside ? 0 : dyFirst, inside ? ry : dyLast, inside};
    return true;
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
    FillPixels(s.Pixels.data(), SurfaceWidth * SurfaceHeight, s.BackColor);
    s.CurrentX = 0;
    s.CurrentY = 0;
}

void DrawLine(Surface& s, double x1, double y1, double x2, double y2, Colour colour) {
    int ax, ay, bx, by;
    if (!ToPixel(x1, ax) || !ToPixel(y1, ay) || !ToPixel(x2, bx) || !ToPixel(y2, by)) return;
    // Level and upright lines (floors, walls, rules) light every pixel between their ends,
    // as the walk below does.
    if (ay == by) return FillSpan(s, ay, std::min(ax, bx), std::max(ax, bx), colour);
    if (ax == bx) return DrawColumn(s, ax, std::min(ay, by), std::max(ay, by), colour);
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
    PlacedEllipse e;
    if (!PlaceEllipse(x, y, radius, aspect, e)) return;
    const bool solid = s.Fill == FillStyle::Solid;
    // Tracing an octant visits off-picture points of a clipped circle, so only modest ones.
    if (!solid && e.Rx == e.Ry && (e.Inside || e.Rx <= MaxTracedRadius)) {
        if (e.Inside)
            DrawCircleOutline<true>(s, e.Cx, e.Cy, e.Rx, outline);
        else
            DrawCircleOutline<false>(s, e.Cx, e.Cy, e.Rx, outline);
        return;
    }
    if (e.Inside)
        DrawEllipseRows<int64_t, true>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
    else if (std::max(e.Rx, e.Ry) < 16000)
        DrawEllipseRows<int64_t, false>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
    else
        DrawEllipseRows<__int128, false>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
}

namespace {

// d := (d | colour) & s on n pixels, four at a time.
void OrThenAndRun(Colour* __restrict d, const Colour* __restrict s, int n, Colour colour) {
    const Pixels4 four = Pixels4{} + colour;
    int i = 0;
    for (; i + 4 <= n; i += 4) Store4(d + i, (Load4(d + i) | four) & Load4(s + i));
    for (; i < n; ++i) d[i] = (d[i] | colour) & s[i];
}

void AndRun(Colour* __restrict d, const Colour* __restrict s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) Store4(d + i, Load4(d + i) & Load4(s + i));
    for (; i < n; ++i) d[i] &= s[i];
}

}  // namespace

void OrAroundDiscThenAnd(Surface& dst, Colour colour, const Surface& src, double x, double y, double radius,
                         double aspect) {
    // The span a solid DrawCircle paints on each row: [cx - width, cx + width], clipped.
    int from[SurfaceHeight], to[SurfaceHeight];
    std::fill(std::begin(from), std::end(from), 1);
    std::fill(std::begin(to), std::end(to), 0);
    PlacedEllipse e;
    if (PlaceEllipse(x, y, radius, aspect, e)) {
        auto mark = [&](int64_t dy, int width, int) {
            for (const int64_t row : {e.Cy + dy, e.Cy - dy}) {
                if (row < 0 || row > LastY) continue;
                from[row] = std::max(e.Cx - width, 0);
                to[row] = std::min(e.Cx + width, LastX);
            }
        };
        if (e.Inside || std::max(e.Rx, e.Ry) < 16000)
            WalkEllipseRows<int64_t>(e.Rx, e.Ry, e.DyFirst, e.DyLast, mark);
        else
            WalkEllipseRows<__int128>(e.Rx, e.Ry, e.DyFirst, e.DyLast, mark);
    }
    if (&dst == &src) {
        // ANDed with itself a picture stays as it is, so only the OR shows.
        for (int row = 0; row <= LastY; ++row) {
            Colour* d = Row(dst, row);
            const int left = from[row] <= to[row] ? from[row] : SurfaceWidth;
            const int right = from[row] <= to[row] ? to[row] + 1 : SurfaceWidth;
            for (int px = 0; px < left; ++px) d[px] |= colour;
            for (int px = right; px < SurfaceWidth; ++px) d[px] |= colour;
        }
        return;
    }
    for (int row = 0; row <= LastY; ++row) {
        Colour* d = Row(dst, row);
        const Colour* s = src.Pixels.data() + row * SurfaceWidth;
        const int left = from[row] <= to[row] ? from[row] : SurfaceWidth;
        const int right = from[row] <= to[row] ? to[row] + 1 : SurfaceWidth;
        OrThenAndRun(d, s, left, colour);
        AndRun(d + left, s + left, right - left);
        OrThenAndRun(d + right, s + right, SurfaceWidth - right, colour);
    }
}

void OrThenAnd(Surface& dst, Colour colour, const Surface& src) {
    if (&dst == &src) return OrRowsWithColour(dst, colour, 0, LastY);
    OrThenAndRun(dst.Pixels.data(), src.Pixels.data(), SurfaceWidth * SurfaceHeight, colour);
}

void CopySurface(Surface& dst, const Surface& src, RasterOp op) { CopySurfaceRows(dst, src, op, 0, LastY); }

void CopySurfaceRows(Surface& dst, const Surface& src, RasterOp op, int first, int last) {
    // A surface ANDed or ORed with itself stays as it is; otherwise the two never overlap,
    // which lets the loops below run on whole vectors.
    if (&dst == &src) return;
    first = std::max(first, 0);
    last = std::min(last, LastY);
    if (first > last) return;
    Colour* __restrict d = Row(dst, first);
    const Colour* __restrict from = src.Pixels.data() + first * SurfaceWidth;
    const size_t n = static_cast<size_t>(last - first + 1) * SurfaceWidth;
    static_assert(SurfaceWidth % 4 == 0);
    switch (op) {
        case RasterOp::SrcCopy:
            std::memcpy(d, from, n * sizeof(Colour));
            break;
        case RasterOp::SrcAnd:
            for (size_t i = 0; i < n; i += 4) Store4(d + i, Load4(d + i) & Load4(from + i));
            break;
        case RasterOp::SrcPaint:
            for (size_t i = 0; i < n; i += 4) Store4(d + i, Load4(d + i) | Load4(from + i));
            break;
    }
}

void AndRowsWithColour(Surface& dst, Colour colour, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    if (first > last || colour == ~Colour{0}) return;
    Colour* d = Row(dst, first);
    const size_t n = static_cast<size_t>(last - first + 1) * SurfaceWidth;
    static_assert(SurfaceWidth % 20 == 0);
    // Pictures seldom hold bits the colour lacks, so a block is mostly only read.
    const Pixels4 lacking = ~(Pixels4{} + colour);
    for (size_t i = 0; i < n; i += 20) {
        const Pixels4 a = Load4(d + i), b = Load4(d + i + 4), c = Load4(d + i + 8), e = Load4(d + i + 12),
                      f = Load4(d + i + 16);
        const Pixels4 any = ((a | b) | (c | e) | f) & lacking;
        if ((any[0] | any[1] | any[2] | any[3]) == 0) continue;
        for (size_t k = i; k < i + 20; ++k) d[k] &= colour;
    }
}

void OrRowsWithColour(Surface& dst, Colour colour, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    if (first > last || colour == 0) return;
    Colour* d = Row(dst, first);
    const size_t n = static_cast<size_t>(last - first + 1) * SurfaceWidth;
    const Pixels4 four = Pixels4{} + colour;
    for (size_t i = 0; i < n; i += 4) Store4(d + i, Load4(d + i) | four);
}
