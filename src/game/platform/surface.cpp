#include "game/platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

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

// The points of one octant of a circle's outline, the rows where it is at least as wide as
// high: row dy holds the pixels px. Mirrored eight ways they are the pixels DrawEllipseRows
// gives; every point of one outline has the same colour, so the order they go in is free.
// Along the list px never grows and dy never shrinks, and both take every value between
// their ends, so the points where either passes a bound are found in a table.
struct OctantPoints {
    int16_t Px[2 * MaxTracedRadius + 2];
    int16_t Dy[2 * MaxTracedRadius + 2];
    int16_t RowStart[MaxTracedRadius + 2];  // the first point of row dy
    int16_t LastOfPx[MaxTracedRadius + 2];  // the last point with px = r - k, at k
    int Radius = 0, Count = 0;
    int PxLeast = 0, DyMost = 0;
};

// The rows walk's test for the next row's half-width, 4 x^2 <= a^2 - 4 (dy + 1)^2 with
// a = 2 r + 1, kept as the slack a^2 - 4 (dy + 1)^2 - 4 x^2: r <= 320 keeps it in an int.
void TraceOctant(int r, OctantPoints& o) {
    const int a = 2 * r + 1;
    int x = r;
    int slack = a * a - 4 * x * x;
    int n = 0, dy = 0;
    for (; x >= dy; ++dy) {
        const int width = x;
        slack -= 8 * dy + 4;
        while (x >= 0 && slack < 0) {
            slack += 8 * x - 4;
            --x;
        }
        // Outwards in first, so that along the whole list px never grows.
        o.RowStart[dy] = static_cast<int16_t>(n);
        for (int px = width; px >= std::max(std::min(width, x + 1), dy); --px, ++n) {
            o.Px[n] = static_cast<int16_t>(px);
            o.Dy[n] = static_cast<int16_t>(dy);
            o.LastOfPx[r - px] = static_cast<int16_t>(n);
        }
    }
    o.Radius = r;
    o.Count = n;
    o.DyMost = dy - 1;
    o.PxLeast = o.Px[n - 1];  // the last row's innermost point
}

// A traced octant kept for good: the rings' radii repeat from frame to frame, and the trace
// costs as much as plotting the points.
struct OctantTrace {
    const int16_t* Px;
    const int16_t* Dy;
    const int16_t* RowStart;
    const int16_t* LastOfPx;
    int Radius, Count, PxLeast, DyMost;
};

struct OctantTable {
    std::vector<int16_t> Pool;
    std::array<OctantTrace, MaxTracedRadius + 1> Traces;
};

OctantTable TraceEveryOctant() {
    OctantTable table;
    auto points = std::make_unique<OctantPoints>();
    std::array<size_t, MaxTracedRadius + 1> at;
    for (int pass = 0; pass < 2; ++pass) {
        size_t used = 0;
        for (int r = 0; r <= MaxTracedRadius; ++r) {
            TraceOctant(r, *points);
            const OctantPoints& o = *points;
            const size_t rows = static_cast<size_t>(o.DyMost) + 1, widths = static_cast<size_t>(r - o.PxLeast) + 1;
            if (pass == 1) {
                int16_t* p = table.Pool.data() + at[r];
                std::copy(o.Px, o.Px + o.Count, p);
                std::copy(o.Dy, o.Dy + o.Count, p + o.Count);
                std::copy(o.RowStart, o.RowStart + rows, p + 2 * o.Count);
                std::copy(o.LastOfPx, o.LastOfPx + widths, p + 2 * o.Count + rows);
                table.Traces[r] = OctantTrace{p, p + o.Count, p + 2 * o.Count, p + 2 * o.Count + rows,
                                              r, o.Count, o.PxLeast, o.DyMost};
            }
            at[r] = used;
            used += 2 * static_cast<size_t>(o.Count) + rows + widths;
        }
        if (pass == 0) table.Pool.resize(used);
    }
    return table;
}

const OctantTrace& TracedOctant(int r) {
    static const OctantTable table = TraceEveryOctant();
    return table.Traces[r];
}

// The first point with dy >= d.
inline int FirstWithDyFrom(const OctantTrace& o, int d) {
    return d <= 0 ? 0 : d > o.DyMost ? o.Count : o.RowStart[d];
}

// The first point with px <= p.
inline int FirstWithPxUpTo(const OctantTrace& o, int p) {
    return p >= o.Radius ? 0 : p < o.PxLeast ? o.Count : o.LastOfPx[o.Radius - (p + 1)] + 1;
}

// The points [first, end) of mirror m that lie on the picture, m as PlotMirrors numbers them:
// the x bounds limit u and the y bounds v, each to a range of values and so to a run.
void VisiblePoints(const OctantTrace& o, int cx, int cy, int m, int& first, int& end) {
    const bool swapped = m >= 4;
    const int uLo = m & 1 ? cx - LastX : -cx, uHi = m & 1 ? cx : LastX - cx;
    const int vLo = m & 2 ? cy - LastY : -cy, vHi = m & 2 ? cy : LastY - cy;
    const int pxLo = swapped ? vLo : uLo, pxHi = swapped ? vHi : uHi;
    const int dyLo = swapped ? uLo : vLo, dyHi = swapped ? uHi : vHi;
    first = std::max(FirstWithDyFrom(o, dyLo), FirstWithPxUpTo(o, pxHi));
    end = std::min(FirstWithDyFrom(o, dyHi + 1), FirstWithPxUpTo(o, pxLo - 1));
}

// The eight mirrors of an octant point (px, dy), mirror m being (cx + sx u, cy + sy v) with
// sx negative for odd m, sy for m & 2, and (u, v) = (px, dy) for m < 4, (dy, px) from 4 on.
inline void PlotMirrors(Colour* pixels, int centre, int px, int dy, Colour outline) {
    Colour* c = pixels + centre;
    const int pxRow = px * SurfaceWidth, dyRow = dy * SurfaceWidth;
    c[px + dyRow] = outline;
    c[-px + dyRow] = outline;
    c[px - dyRow] = outline;
    c[-px - dyRow] = outline;
    c[dy + pxRow] = outline;
    c[-dy + pxRow] = outline;
    c[dy - pxRow] = outline;
    c[-dy - pxRow] = outline;
}

// The outline of a circle, traced over one octant and mirrored eight ways. The impact rings
// are dozens of these a frame; this skips the flat rows, whose spans cost the most. A circle
// on the picture plots all eight mirrors of each point at once; a clipped one plots each
// mirror's points that lie on the picture, and no others.
void DrawCircleOutline(Surface& s, int cx, int cy, int r, bool inside, Colour outline) {
    const OctantTrace& o = TracedOctant(r);
    const int centre = cy * SurfaceWidth + cx;
    Colour* pixels = s.Pixels.data();
    if (inside) {
        for (int i = 0; i < o.Count; ++i) PlotMirrors(pixels, centre, o.Px[i], o.Dy[i], outline);
        return;
    }
    for (int m = 0; m < 8; ++m) {
        int first, end;
        VisiblePoints(o, cx, cy, m, first, end);
        const int step = m & 1 ? -1 : 1, rowStep = m & 2 ? -SurfaceWidth : SurfaceWidth;
        const int16_t* us = m >= 4 ? o.Dy : o.Px;
        const int16_t* vs = m >= 4 ? o.Px : o.Dy;
        // By index from the centre's, which may lie off the picture: only pixels on it are formed.
        for (int i = first; i < end; ++i) pixels[centre + step * us[i] + rowStep * vs[i]] = outline;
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

// The rows walk of small circles kept for good, radius by radius: the fighters' discs and
// their trails are some sixty filled circles of one size a frame.
constexpr int MaxTabledDisc = 64;

struct DiscTable {
    std::vector<int16_t> Width, Inner;
    std::array<size_t, MaxTabledDisc + 1> Start;
};

DiscTable WalkEveryDisc() {
    DiscTable table;
    for (int r = 0; r <= MaxTabledDisc; ++r) {
        table.Start[r] = table.Width.size();
        WalkEllipseRows<int64_t>(r, r, 0, r, [&](int64_t, int width, int inner) {
            table.Width.push_back(static_cast<int16_t>(width));
            table.Inner.push_back(static_cast<int16_t>(inner));
        });
    }
    return table;
}

// DrawEllipseRows for a circle of radius r <= MaxTabledDisc, its rows taken from the table.
template <bool Inside>
void DrawTabledDiscRows(Surface& s, int cx, int cy, int64_t r, int64_t dyFirst, int64_t dyLast, Colour outline,
                        bool solid) {
    static const DiscTable table = WalkEveryDisc();
    const int16_t* widths = table.Width.data() + table.Start[r];
    const int16_t* inners = table.Inner.data() + table.Start[r];
    for (int64_t dy = dyFirst; dy <= dyLast; ++dy) {
        PaintEllipseRow<Inside>(s, cy + dy, cx, widths[dy], inners[dy], outline, solid);
        PaintEllipseRow<Inside>(s, cy - dy, cx, widths[dy], inners[dy], outline, solid);
    }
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
    // Octants are kept traced up to a radius well past the picture's size.
    if (!solid && e.Rx == e.Ry && (e.Inside || e.Rx <= MaxTracedRadius)) {
        DrawCircleOutline(s, e.Cx, e.Cy, static_cast<int>(e.Rx), e.Inside, outline);
        return;
    }
    if (e.Rx == e.Ry && e.Rx <= MaxTabledDisc) {
        if (e.Inside)
            DrawTabledDiscRows<true>(s, e.Cx, e.Cy, e.Rx, e.DyFirst, e.DyLast, outline, solid);
        else
            DrawTabledDiscRows<false>(s, e.Cx, e.Cy, e.Rx, e.DyFirst, e.DyLast, outline, solid);
        return;
    }
    if (e.Inside)
        DrawEllipseRows<int64_t, true>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
    else if (std::max(e.Rx, e.Ry) < 16000)
        DrawEllipseRows<int64_t, false>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
    else
        DrawEllipseRows<__int128, false>(s, e.Cx, e.Cy, e.Rx, e.Ry, e.DyFirst, e.DyLast, outline, solid);
}

void DrawConcentricCircles(Surface& s, double x, double y, const double* radii, const Colour* outlines, int count) {
    int cx, cy;
    if (s.Fill == FillStyle::Solid || !ToPixel(x, cx) || !ToPixel(y, cy)) {
        for (int k = 0; k < count; ++k) DrawCircle(s, x, y, radii[k], outlines[k]);
        return;
    }
    for (int k = 0; k < count; ++k) {
        // As PlaceEllipse places a circle, from the centre it has already placed.
        double radius = radii[k];
        if (std::isnan(radius) || radius < 0) radius = 0;
        const int64_t r = static_cast<int64_t>(NearestWhole(std::min(radius, static_cast<double>(RadiusLimit))));
        if (cx + r < 0 || cx - r > LastX || cy + r < 0 || cy - r > LastY) continue;
        const bool inside = cx - r >= 0 && cx + r <= LastX && cy - r >= 0 && cy + r <= LastY;
        if (inside || r <= MaxTracedRadius)
            DrawCircleOutline(s, cx, cy, static_cast<int>(r), inside, outlines[k]);
        else
            DrawCircle(s, x, y, radii[k], outlines[k]);
    }
}

namespace {

// The whole-picture passes below are plain bitwise operations, so they give the same bits at
// any width: V is four pixels, or eight where the processor has AVX2 (told at run time; the
// build keeps to the baseline instruction set).
template <typename V>
constexpr size_t LanesOf = sizeof(V) / sizeof(Colour);

// By reference, not returned: a vector of eight in a return value is a different calling
// convention with AVX and without, which GCC warns of even where it is inlined.
template <typename V>
[[gnu::always_inline]] inline const V& LoadV(V& v, const Colour* p) {
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void StoreV(Colour* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}

#if defined(__x86_64__) && defined(__GNUC__)
using Pixels8 = Colour __attribute__((vector_size(32)));

bool HasAvx2() { return UseAvx2(); }

#endif

// d := (d | colour) & s on n pixels.
template <typename V>
[[gnu::always_inline]] inline void OrThenAndRun(Colour* __restrict d, const Colour* __restrict s, int n, Colour colour) {
    int i = 0;
    for (; i + static_cast<int>(LanesOf<V>) <= n; i += LanesOf<V>) {
        V under, over;
        StoreV(d + i, (LoadV(under, d + i) | (V{} + colour)) & LoadV(over, s + i));
    }
    for (; i < n; ++i) d[i] = (d[i] | colour) & s[i];
}

template <typename V>
[[gnu::always_inline]] inline void AndRun(Colour* __restrict d, const Colour* __restrict s, int n) {
    int i = 0;
    for (; i + static_cast<int>(LanesOf<V>) <= n; i += LanesOf<V>) {
        V under, over;
        StoreV(d + i, LoadV(under, d + i) & LoadV(over, s + i));
    }
    for (; i < n; ++i) d[i] &= s[i];
}

// The rows of OrAroundDiscThenAnd for two pictures: OR and AND off each row's span, AND on it.
template <typename V>
[[gnu::always_inline]] inline void OrAroundSpansThenAnd(Surface& dst, Colour colour, const Surface& src,
                                                        const int* from, const int* to) {
    for (int row = 0; row <= LastY; ++row) {
        Colour* d = Row(dst, row);
        const Colour* s = src.Pixels.data() + row * SurfaceWidth;
        const int left = from[row] <= to[row] ? from[row] : SurfaceWidth;
        const int right = from[row] <= to[row] ? to[row] + 1 : SurfaceWidth;
        OrThenAndRun<V>(d, s, left, colour);
        AndRun<V>(d + left, s + left, right - left);
        OrThenAndRun<V>(d + right, s + right, SurfaceWidth - right, colour);
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void OrAroundSpansThenAndAvx2(Surface& dst, Colour colour, const Surface& src,
                                                      const int* from, const int* to) {
    OrAroundSpansThenAnd<Pixels8>(dst, colour, src, from, to);
}

[[gnu::target("avx2")]] void OrThenAndRunAvx2(Colour* __restrict d, const Colour* __restrict s, int n, Colour colour) {
    OrThenAndRun<Pixels8>(d, s, n, colour);
}
#endif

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
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) return OrAroundSpansThenAndAvx2(dst, colour, src, from, to);
#endif
    OrAroundSpansThenAnd<Pixels4>(dst, colour, src, from, to);
}

void OrThenAnd(Surface& dst, Colour colour, const Surface& src) {
    if (&dst == &src) return OrRowsWithColour(dst, colour, 0, LastY);
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) return OrThenAndRunAvx2(dst.Pixels.data(), src.Pixels.data(), SurfaceWidth * SurfaceHeight, colour);
#endif
    OrThenAndRun<Pixels4>(dst.Pixels.data(), src.Pixels.data(), SurfaceWidth * SurfaceHeight, colour);
}

namespace {

// All ones on the grid's columns, none elsewhere: a row of the grid's tiles as a mask.
std::array<Colour, SurfaceWidth> TileColumnsMask(const TileGrid& grid) {
    std::array<Colour, SurfaceWidth> mask;
    for (int x = 0; x < SurfaceWidth; ++x) mask[x] = grid.Columns[x] ? ~Colour{0} : 0;
    return mask;
}

// One block of W pixels of each pass, at the pointers given. Each pass runs whole vectors
// of its width V along a row, and blocks of four for the rest (a row is not a whole number of
// eights).
template <typename W>
[[gnu::always_inline]] inline void ClearTilesBlock(Colour* d, Colour* m, const Colour* columns, bool tiled,
                                                   Colour back) {
    W tile{}, under;
    if (tiled) LoadV(tile, columns);
    const W picture = (W{} + back) & ~tile;  // black tiles
    StoreV(m, picture);
    StoreV(d, LoadV(under, d) | picture);
}

template <typename W>
[[gnu::always_inline]] inline void OrThenAndBlock(Colour* __restrict d, const Colour* __restrict m, Colour colour) {
    W under, over;
    StoreV(d, (LoadV(under, d) | (W{} + colour)) & LoadV(over, m));
}

template <typename W>
[[gnu::always_inline]] inline void OrAroundTilesBlock(Colour* __restrict d, Colour* __restrict m, const Colour* columns,
                                                      Colour colour, Colour tileColour) {
    W tile, over, under;
    LoadV(tile, columns);
    const W picture = (LoadV(over, m) & ~tile) | ((W{} + tileColour) & tile);
    StoreV(m, picture);
    StoreV(d, (LoadV(under, d) | ((W{} + colour) & ~tile)) & picture);
}

template <typename W, bool And>
[[gnu::always_inline]] inline void AndOrBlock(Colour* __restrict d, const Colour* __restrict s) {
    W under, over;
    LoadV(under, d);
    LoadV(over, s);
    StoreV(d, And ? under & over : under | over);
}

template <typename V>
[[gnu::always_inline]] inline void ClearTilesThenOrPass(Surface& dst, Surface& mask, const TileGrid& grid,
                                                        const Colour* columns) {
    const Colour back = mask.BackColor;
    for (int y = 0; y <= LastY; ++y) {
        // dst may be mask itself, so no __restrict: the OR then changes nothing.
        Colour* d = Row(dst, y);
        Colour* m = Row(mask, y);
        const bool tiled = grid.Rows[y];
        size_t x = 0;
        for (; x + LanesOf<V> <= SurfaceWidth; x += LanesOf<V>)
            ClearTilesBlock<V>(d + x, m + x, columns + x, tiled, back);
        for (; x < SurfaceWidth; x += 4) ClearTilesBlock<Pixels4>(d + x, m + x, columns + x, tiled, back);
    }
}

template <typename V>
[[gnu::always_inline]] inline void OrAroundTilesPass(Surface& dst, Colour colour, Surface& src, const TileGrid& grid,
                                                     Colour tileColour, const Colour* columns) {
    for (int y = 0; y <= LastY; ++y) {
        Colour* d = Row(dst, y);
        Colour* m = Row(src, y);
        size_t x = 0;
        if (!grid.Rows[y]) {
            for (; x + LanesOf<V> <= SurfaceWidth; x += LanesOf<V>) OrThenAndBlock<V>(d + x, m + x, colour);
            for (; x < SurfaceWidth; x += 4) OrThenAndBlock<Pixels4>(d + x, m + x, colour);
            continue;
        }
        for (; x + LanesOf<V> <= SurfaceWidth; x += LanesOf<V>)
            OrAroundTilesBlock<V>(d + x, m + x, columns + x, colour, tileColour);
        for (; x < SurfaceWidth; x += 4) OrAroundTilesBlock<Pixels4>(d + x, m + x, columns + x, colour, tileColour);
    }
}

// d op= s on n pixels for the AND and OR copies; n is a multiple of four.
template <typename V, bool And>
[[gnu::always_inline]] inline void AndOrPass(Colour* __restrict d, const Colour* __restrict s, size_t n) {
    size_t i = 0;
    for (; i + LanesOf<V> <= n; i += LanesOf<V>) AndOrBlock<V, And>(d + i, s + i);
    for (; i < n; i += 4) AndOrBlock<Pixels4, And>(d + i, s + i);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void ClearTilesThenOrAvx2(Surface& dst, Surface& mask, const TileGrid& grid,
                                                  const Colour* columns) {
    ClearTilesThenOrPass<Pixels8>(dst, mask, grid, columns);
}

[[gnu::target("avx2")]] void OrAroundTilesAvx2(Surface& dst, Colour colour, Surface& src, const TileGrid& grid,
                                               Colour tileColour, const Colour* columns) {
    OrAroundTilesPass<Pixels8>(dst, colour, src, grid, tileColour, columns);
}

[[gnu::target("avx2")]] void AndPassAvx2(Colour* __restrict d, const Colour* __restrict s, size_t n) {
    AndOrPass<Pixels8, true>(d, s, n);
}

[[gnu::target("avx2")]] void OrPassAvx2(Colour* __restrict d, const Colour* __restrict s, size_t n) {
    AndOrPass<Pixels8, false>(d, s, n);
}
#endif

}  // namespace

void ClearTilesThenOr(Surface& dst, Surface& mask, const TileGrid& grid) {
    const std::array<Colour, SurfaceWidth> columns = TileColumnsMask(grid);
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2())
        ClearTilesThenOrAvx2(dst, mask, grid, columns.data());
    else
#endif
        ClearTilesThenOrPass<Pixels4>(dst, mask, grid, columns.data());
    mask.CurrentX = 0;
    mask.CurrentY = 0;
}

void OrAroundTilesThenFillAndAnd(Surface& dst, Colour colour, Surface& src, const TileGrid& grid, Colour tileColour) {
    const std::array<Colour, SurfaceWidth> columns = TileColumnsMask(grid);
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) return OrAroundTilesAvx2(dst, colour, src, grid, tileColour, columns.data());
#endif
    OrAroundTilesPass<Pixels4>(dst, colour, src, grid, tileColour, columns.data());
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
#if defined(__x86_64__) && defined(__GNUC__)
            if (HasAvx2()) return AndPassAvx2(d, from, n);
#endif
            AndOrPass<Pixels4, true>(d, from, n);
            break;
        case RasterOp::SrcPaint:
#if defined(__x86_64__) && defined(__GNUC__)
            if (HasAvx2()) return OrPassAvx2(d, from, n);
#endif
            AndOrPass<Pixels4, false>(d, from, n);
            break;
    }
}

namespace {

// Pictures seldom hold bits the colour lacks, so a block of five vectors is mostly only read.
// Blocks start at `from`; returns where they stopped.
template <typename V>
[[gnu::always_inline]] inline size_t AndBlocksWithColour(Colour* d, size_t from, size_t n, Colour colour) {
    constexpr size_t Block = 5 * LanesOf<V>;
    const V lacking = ~(V{} + colour);
    size_t i = from;
    for (; i + Block <= n; i += Block) {
        V a, b, c, e, f;
        LoadV(a, d + i), LoadV(b, d + i + LanesOf<V>), LoadV(c, d + i + 2 * LanesOf<V>);
        LoadV(e, d + i + 3 * LanesOf<V>), LoadV(f, d + i + 4 * LanesOf<V>);
        const V any = ((a | b) | (c | e) | f) & lacking;
        Colour seen = 0;
        for (size_t k = 0; k < LanesOf<V>; ++k) seen |= any[k];
        if (seen == 0) continue;
        for (size_t k = i; k < i + Block; ++k) d[k] &= colour;
    }
    return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] size_t AndBlocksWithColourAvx2(Colour* d, size_t n, Colour colour) {
    return AndBlocksWithColour<Pixels8>(d, 0, n, colour);
}
#endif

}  // namespace

void AndRowsWithColour(Surface& dst, Colour colour, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    if (first > last || colour == ~Colour{0}) return;
    Colour* d = Row(dst, first);
    const size_t n = static_cast<size_t>(last - first + 1) * SurfaceWidth;
    static_assert(SurfaceWidth % 20 == 0);
    size_t done = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (HasAvx2()) done = AndBlocksWithColourAvx2(d, n, colour);
#endif
    AndBlocksWithColour<Pixels4>(d, done, n, colour);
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
