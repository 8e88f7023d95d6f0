// Printing: glyphs blended over the picture by their coverage, and UTF-8 decoding.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/platform/surface.h"
#include "game/platform/surface_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

using namespace surface_pixels;

namespace {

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
[[gnu::always_inline]] inline void DrawEight(Colour* row, const uint8_t* cover, Colour colour) {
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
// Narrow rows (small print) are one eight too, the bytes past n bare, where the picture row
// has room: bare coverage leaves a pixel as it is.
void DrawGlyphRow(Colour* row, const uint8_t* cover, int c, int n, int room, Colour colour) {
    for (; c + 8 <= n; c += 8) DrawEight(row + c, cover + c, colour);
    if (c == n) return;
    if (n < 8) {
        if (n > 0 && room >= 8) {
            uint8_t padded[8] = {};
            std::memcpy(padded, cover, static_cast<size_t>(n));
            DrawEight(row, padded, colour);
            return;
        }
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
__attribute__((target("avx2"), always_inline)) inline void BlendSixteenAvx2(Colour* row, const uint8_t* cover16,
                                                                             Colour colour) {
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
    const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover16));
    if (_mm_testz_si128(sixteen, sixteen)) return;
    auto* at = reinterpret_cast<__m256i*>(row);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(-1))) == 0xFFFF) {
        _mm256_storeu_si256(at, colours);
        _mm256_storeu_si256(at + 1, colours);
        return;
    }
    const __m256i pixelsA = _mm256_loadu_si256(at);
    const __m256i pixelsB = _mm256_loadu_si256(at + 1);
    if ((colour >> 24) != 0 || !_mm256_testz_si256(_mm256_or_si256(pixelsA, pixelsB), fourth)) {
        for (int k = 0; k < 16; ++k) BlendPixel(row[k], colour, cover16[k]);
        return;
    }
    for (int h = 0; h < 2; ++h) {
        uint64_t eight;
        std::memcpy(&eight, cover16 + 8 * h, sizeof eight);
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
        _mm256_storeu_si256(at + h,
                            _mm256_packus_epi16(_mm256_mulhi_epu16(vLow, scale), _mm256_mulhi_epu16(vHigh, scale)));
    }
}

// Rows of at least sixteen pixels; the last few by a sixteen that overlaps the ones drawn,
// their coverage taken away: bare coverage leaves a pixel as it is.
__attribute__((target("avx2"))) void DrawGlyphRowAvx2(Colour* row, const uint8_t* cover, int n, Colour colour) {
    int c = 0;
    for (; c + 16 <= n; c += 16) BlendSixteenAvx2(row + c, cover + c, colour);
    if (c == n) return;
    uint8_t last[16];
    std::memcpy(last, cover + n - 16, sizeof last);
    std::memset(last, 0, static_cast<size_t>(c - (n - 16)));
    BlendSixteenAvx2(row + n - 16, last, colour);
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
        DrawGlyphRow(row, cover, 0, n, SurfaceWidth - (gx + col0), colour);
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
