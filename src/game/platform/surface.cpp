#include "game/platform/surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Far beyond any sensible drawing, yet small enough that products of two stay exact.
constexpr double CoordinateLimit = 1 << 24;
constexpr int RadiusLimit = 1 << 20;
constexpr int MaxTracedRadius = 320;
constexpr int LastX = SurfaceWidth - 1;
constexpr int LastY = SurfaceHeight - 1;

// Rounds halves to even; false for NaN and infinities, which draw nothing.
bool ToPixel(double v, int& out) {
    if (!std::isfinite(v)) return false;
    out = static_cast<int>(std::nearbyint(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
    return true;
}

Colour* Row(Surface& s, int y) { return s.Pixels.data() + y * SurfaceWidth; }

// Four pixels per operation (a GCC/Clang vector type): the compiler at -O2 leaves these
// loops scalar, and they run for every fill and whole-picture copy of every frame.
using Pixels4 = Colour __attribute__((vector_size(16)));

inline Pixels4 Load4(const Colour* p) {
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(Colour* p, Pixels4 v) { std::memcpy(p, &v, sizeof v); }

void FillPixels(Colour* p, int count, Colour colour) {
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
    const int64_t rx = static_cast<int64_t>(std::nearbyint(horizontal));
    const int64_t ry = static_cast<int64_t>(std::nearbyint(vertical));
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

// Coverage over the picture: (fg coverage + bg (255 - coverage) + 127) div 255 per channel;
// no coverage leaves the pixel as it is, full coverage puts the colour.
inline void BlendPixel(Colour& pixel, Colour colour, unsigned coverage) {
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

#if defined(__SSE2__)
// BlendPixel on eight pixels at once, each channel in a 16-bit lane: no sum there reaches
// 65536, and for v <= 65152, v div 255 = (v + 1) 257 div 65536 (a test checks them all).
// With no fourth byte in the colour or the pixels, coverage 0 and 255 give the pixel and
// the colour by the same sum, so the eight need no case by case choice.
inline void BlendEight(Colour* p, const uint8_t* coverage, Colour colour) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i pixelsA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i pixelsB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    if ((colour >> 24) != 0 ||
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(pixelsA, pixelsB), fourth), zero)) != 0xFFFF) {
        for (int k = 0; k < 8; ++k) BlendPixel(p[k], colour, coverage[k]);
        return;
    }
    const __m128i fg = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i cover = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage)), zero);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), cover);
    const __m128i round = _mm_set1_epi16(128);
    const __m128i scale = _mm_set1_epi16(257);
    // Two pixels: their eight channel lanes, each pixel's coverage over its four.
    auto pair = [&](__m128i bg, __m128i c2, __m128i k2, bool high) {
        const __m128i c = high ? _mm_unpackhi_epi32(c2, c2) : _mm_unpacklo_epi32(c2, c2);
        const __m128i k = high ? _mm_unpackhi_epi32(k2, k2) : _mm_unpacklo_epi32(k2, k2);
        const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(fg, c), _mm_mullo_epi16(bg, k)), round);
        return _mm_mulhi_epu16(v, scale);
    };
    const __m128i cLow = _mm_unpacklo_epi16(cover, cover), kLow = _mm_unpacklo_epi16(keep, keep);
    const __m128i cHigh = _mm_unpackhi_epi16(cover, cover), kHigh = _mm_unpackhi_epi16(keep, keep);
    const __m128i outA = _mm_packus_epi16(pair(_mm_unpacklo_epi8(pixelsA, zero), cLow, kLow, false),
                                          pair(_mm_unpackhi_epi8(pixelsA, zero), cLow, kLow, true));
    const __m128i outB = _mm_packus_epi16(pair(_mm_unpacklo_epi8(pixelsB, zero), cHigh, kHigh, false),
                                          pair(_mm_unpackhi_epi8(pixelsB, zero), cHigh, kHigh, true));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), outA);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4), outB);
}
#else
inline void BlendEight(Colour* p, const uint8_t* coverage, Colour colour) {
    for (int k = 0; k < 8; ++k) BlendPixel(p[k], colour, coverage[k]);
}
#endif

// Eight coverage values: none skipped, all full filled, the rest blended.
inline void DrawEight(Colour* row, const uint8_t* cover, Colour colour) {
    uint64_t eight;
    std::memcpy(&eight, cover, sizeof eight);
    if (eight == 0) return;
    if (eight == ~uint64_t{0}) {
        const Pixels4 four = {colour, colour, colour, colour};
        Store4(row, four);
        Store4(row + 4, four);
        return;
    }
    BlendEight(row, cover, colour);
}

// One row of a glyph, eight pixels at a time from pixel c on, the last few by an eight that
// overlaps the ones drawn with their coverage taken away.
void DrawGlyphRow(Colour* row, const uint8_t* cover, int c, int n, Colour colour) {
    for (; c + 8 <= n; c += 8) DrawEight(row + c, cover + c, colour);
    if (c == n) return;
    if (n < 8) {
        for (; c < n; ++c) BlendPixel(row[c], colour, cover[c]);
        return;
    }
    uint64_t eight;
    std::memcpy(&eight, cover + n - 8, sizeof eight);
    const int done = 8 * (c - (n - 8));  // bits of the bytes drawn already, first in memory
    eight &= std::endian::native == std::endian::little ? ~uint64_t{0} << done : ~uint64_t{0} >> done;
    uint8_t last[8];
    std::memcpy(last, &eight, sizeof last);
    DrawEight(row + n - 8, last, colour);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KORRIVAN_AVX2_GLYPHS 1
// The same blend sixteen pixels at a time where the processor has AVX2: a byte shuffle puts
// each pixel's coverage under its channels, so the same sums take a third of the steps.
__attribute__((target("avx2"))) void DrawGlyphRowAvx2(Colour* row, const uint8_t* cover, int n, Colour colour) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i fg = _mm256_unpacklo_epi8(colours, zero);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i scale = _mm256_set1_epi16(257);
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // Coverage byte k of eight under the four bytes of pixel k (4 to 7 in the upper half).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const bool plainColour = (colour >> 24) == 0;
    int c = 0;
    for (; c + 16 <= n; c += 16) {
        const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + c));
        if (_mm_testz_si128(sixteen, sixteen)) continue;
        auto* at = reinterpret_cast<__m256i*>(row + c);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(-1))) == 0xFFFF) {
            _mm256_storeu_si256(at, colours);
            _mm256_storeu_si256(at + 1, colours);
            continue;
        }
        const __m256i pixelsA = _mm256_loadu_si256(at);
        const __m256i pixelsB = _mm256_loadu_si256(at + 1);
        if (!plainColour || !_mm256_testz_si256(_mm256_or_si256(pixelsA, pixelsB), fourth)) {
            for (int k = c; k < c + 16; ++k) BlendPixel(row[k], colour, cover[k]);
            continue;
        }
        for (int h = 0; h < 2; ++h) {
            uint64_t eight;
            std::memcpy(&eight, cover + c + 8 * h, sizeof eight);
            const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(eight)), spread);
            const __m256i pixels = h == 0 ? pixelsA : pixelsB;
            const __m256i cLow = _mm256_unpacklo_epi8(bytes, zero), cHigh = _mm256_unpackhi_epi8(bytes, zero);
            const __m256i vLow = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(fg, cLow),
                                 _mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), _mm256_sub_epi16(full, cLow))),
                round);
            const __m256i vHigh = _mm256_add_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(fg, cHigh),
                                 _mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), _mm256_sub_epi16(full, cHigh))),
                round);
            _mm256_storeu_si256(at + h, _mm256_packus_epi16(_mm256_mulhi_epu16(vLow, scale),
                                                            _mm256_mulhi_epu16(vHigh, scale)));
        }
    }
    DrawGlyphRow(row, cover, c, n, colour);
}
#endif

// Glyph bitmaps are mostly bare or fully inked: runs of coverage bytes are skipped or
// filled, and the rest are blended several pixels at a time.
// Only picture rows firstRow..lastRow (within the picture) are drawn.
void DrawGlyph(Surface& s, const Glyph& glyph, int penX, int top, Colour colour, int firstRow, int lastRow) {
    if (glyph.Coverage == nullptr || glyph.Width <= 0 || glyph.Height <= 0) return;
    const int gx = penX + glyph.OffsetX;
    const int gy = top + glyph.OffsetY;
    const int col0 = std::max(0, -gx);
    const int col1 = std::min(glyph.Width, SurfaceWidth - gx);
    const int row0 = std::max(0, firstRow - gy);
    const int row1 = std::min(glyph.Height, lastRow + 1 - gy);
    const int n = col1 - col0;
#ifdef KORRIVAN_AVX2_GLYPHS
    const bool avx2 = n >= 16 && __builtin_cpu_supports("avx2");
#else
    [[maybe_unused]] const bool avx2 = false;
#endif
    for (int r = row0; r < row1; ++r) {
        const uint8_t* cover = glyph.Coverage + static_cast<size_t>(r) * glyph.Width + col0;
        Colour* row = Row(s, gy + r) + gx + col0;
#ifdef KORRIVAN_AVX2_GLYPHS
        if (avx2) {
            DrawGlyphRowAvx2(row, cover, n, colour);
            continue;
        }
#endif
        DrawGlyphRow(row, cover, 0, n, colour);
    }
}

int FontPoints(double fontSize) {
    const double size = std::nearbyint(std::isfinite(fontSize) ? fontSize : 0);
    return static_cast<int>(std::clamp(size, 1.0, 1000.0));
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

void OrAroundDisc(Surface& dst, Colour colour, double x, double y, double radius, double aspect) {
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
    for (int y = 0; y <= LastY; ++y) {
        Colour* row = Row(dst, y);
        const int left = from[y] <= to[y] ? from[y] : SurfaceWidth;
        const int right = from[y] <= to[y] ? to[y] + 1 : SurfaceWidth;
        for (int px = 0; px < left; ++px) row[px] |= colour;
        for (int px = right; px < SurfaceWidth; ++px) row[px] |= colour;
    }
}

void PrintText(Surface& s, std::string_view utf8) { PrintTextInRows(s, utf8, 0, LastY); }

void PrintTextInRows(Surface& s, std::string_view utf8, int firstRow, int lastRow) {
    if (s.Glyphs == nullptr || utf8.empty()) return;
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, LastY);
    int penX, top;
    if (!ToPixel(s.CurrentX, penX) || !ToPixel(s.CurrentY, top)) return;
    const int startX = penX;
    const int points = FontPoints(s.FontSize);
    s.Glyphs->BeginText(utf8, points, s.FontBold, penX);
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& glyph = s.Glyphs->GetGlyph(NextCodePoint(utf8, i), points, s.FontBold);
        DrawGlyph(s, glyph, penX, top, s.ForeColor, firstRow, lastRow);
        penX += glyph.Advance;
    }
    s.CurrentX += penX - startX;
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

bool TextRows(const Surface& s, std::string_view utf8, double y, double size, int& first, int& last) {
    int top;
    if (s.Glyphs == nullptr || utf8.empty() || !ToPixel(y, top)) return false;
    const int points = FontPoints(size);
    int x = 0;
    if (ToPixel(s.CurrentX, x)) s.Glyphs->BeginText(utf8, points, s.FontBold, x);
    first = SurfaceHeight;
    last = -1;
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& glyph = s.Glyphs->GetGlyph(NextCodePoint(utf8, i), points, s.FontBold);
        if (glyph.Coverage == nullptr || glyph.Width <= 0 || glyph.Height <= 0) continue;
        const int from = std::max(top + glyph.OffsetY, 0);
        const int to = std::min(top + glyph.OffsetY + glyph.Height - 1, LastY);
        if (from > to) continue;
        first = std::min(first, from);
        last = std::max(last, to);
    }
    return first <= last;
}
