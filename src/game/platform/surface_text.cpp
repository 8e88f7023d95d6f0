// Printing: glyphs blended over the picture by their coverage, and UTF-8 decoding.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "game/platform/surface_grey.h"
#include "game/platform/surface.h"
#include "game/platform/surface_pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define KORRIVAN_SSE2_BLENDS 1
#elif defined(__wasm_simd128__)
#include "game/platform/sse2_wasm.h"
#define KORRIVAN_SSE2_BLENDS 1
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

#ifdef KORRIVAN_SSE2_BLENDS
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

// Eight coverage values, first in memory lowest: none skipped, all full filled, the rest
// blended.
[[gnu::always_inline]] inline void DrawEight(Colour* row, uint64_t eight, Colour colour) {
    if (eight == 0) return;
    if (eight == ~uint64_t{0}) {
        const Pixels4 four = {colour, colour, colour, colour};
        Store4(row, four);
        Store4(row + 4, four);
        return;
    }
    uint8_t cover[8];
    std::memcpy(cover, &eight, sizeof cover);
    BlendEight(row, cover, colour);
}

inline uint64_t LoadEight(const uint8_t* p) {
    uint64_t eight;
    std::memcpy(&eight, p, sizeof eight);
    return eight;
}

// The first n bytes (in memory) of eight, the others cleared; n from 0 to 8.
inline uint64_t FirstBytes(uint64_t eight, int n) {
    if (n >= 8) return eight;
    const uint64_t keep = (uint64_t{1} << (8 * n)) - 1;
    return eight & (std::endian::native == std::endian::little ? keep : ~(~uint64_t{0} >> (8 * n)));
}

// One row of a glyph, eight pixels at a time from pixel c on, the last few by an eight that
// overlaps the ones drawn with their coverage taken away.
// Narrow rows (small print) are one eight too, the bytes past n bare, where the picture row
// has room: bare coverage leaves a pixel as it is. `readable` bytes of coverage may be read
// from `cover` on (the bitmap's rows go on past this one).
void DrawGlyphRow(Colour* row, const uint8_t* cover, int c, int n, int room, size_t readable, Colour colour) {
    for (; c + 8 <= n; c += 8) DrawEight(row + c, LoadEight(cover + c), colour);
    if (c == n) return;
    if (n < 8) {
        if (n > 0 && room >= 8) {
            uint64_t eight = 0;
            if (readable >= 8)
                eight = LoadEight(cover);
            else
                std::memcpy(&eight, cover, static_cast<size_t>(n));
            DrawEight(row, FirstBytes(eight, n), colour);
            return;
        }
        for (; c < n; ++c) BlendPixel(row[c], colour, cover[c]);
        return;
    }
    uint64_t eight = LoadEight(cover + n - 8);
    const int done = 8 * (c - (n - 8));  // bits of the bytes drawn already, first in memory
    eight &= std::endian::native == std::endian::little ? ~uint64_t{0} << done : ~uint64_t{0} >> done;
    DrawEight(row + n - 8, eight, colour);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define KORRIVAN_AVX2_GLYPHS 1
// Eight pixels blended by their coverage, one byte of `eight` a pixel: the same sums as
// BlendPixel, with a byte shuffle putting each coverage under its pixel's channels.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEightLanesAvx2(__m256i pixels, uint64_t eight,
                                                                                   __m256i fg) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i scale = _mm256_set1_epi16(257);
    // Coverage byte k of eight under the four bytes of pixel k (4 to 7 in the upper half).
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(eight)), spread);
    const __m256i cLow = _mm256_unpacklo_epi8(bytes, zero), cHigh = _mm256_unpackhi_epi8(bytes, zero);
    const __m256i vLow = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(fg, cLow),
                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), _mm256_sub_epi16(full, cLow))),
        round);
    const __m256i vHigh = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(fg, cHigh),
                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), _mm256_sub_epi16(full, cHigh))),
        round);
    return _mm256_packus_epi16(_mm256_mulhi_epu16(vLow, scale), _mm256_mulhi_epu16(vHigh, scale));
}

// The same blend sixteen pixels at a time where the processor has AVX2, as two eights; a run
// of no coverage is left and one of full coverage stored whole.
__attribute__((target("avx2"), always_inline)) inline void BlendSixteenAvx2(Colour* row, __m128i sixteen,
                                                                             Colour colour) {
    const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
    const __m256i fg = _mm256_unpacklo_epi8(colours, _mm256_setzero_si256());
    const __m256i fourth = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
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
        uint8_t cover16[16];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cover16), sixteen);
        for (int k = 0; k < 16; ++k) BlendPixel(row[k], colour, cover16[k]);
        return;
    }
    for (int h = 0; h < 2; ++h) {
        const uint64_t eight = static_cast<uint64_t>(h == 0 ? _mm_cvtsi128_si64(sixteen) : _mm_extract_epi64(sixteen, 1));
        _mm256_storeu_si256(at + h, BlendEightLanesAvx2(h == 0 ? pixelsA : pixelsB, eight, fg));
    }
}

// Eight pixels as one half of BlendSixteenAvx2, skipped or filled as DrawEight does.
__attribute__((target("avx2"), always_inline)) inline void DrawEightAvx2(Colour* row, uint64_t eight, Colour colour) {
    if (eight == 0) return;
    auto* at = reinterpret_cast<__m256i*>(row);
    const __m256i colours = _mm256_set1_epi32(static_cast<int>(colour));
    if (eight == ~uint64_t{0}) {
        _mm256_storeu_si256(at, colours);
        return;
    }
    const __m256i pixels = _mm256_loadu_si256(at);
    if ((colour >> 24) != 0 || !_mm256_testz_si256(pixels, _mm256_set1_epi32(static_cast<int>(0xFF000000u)))) {
        uint8_t cover[8];
        std::memcpy(cover, &eight, sizeof cover);
        for (int k = 0; k < 8; ++k) BlendPixel(row[k], colour, cover[k]);
        return;
    }
    const __m256i fg = _mm256_unpacklo_epi8(colours, _mm256_setzero_si256());
    _mm256_storeu_si256(at, BlendEightLanesAvx2(pixels, eight, fg));
}

// Glyphs narrower than sixteen pixels (small print), a row as one or two eights as in
// DrawGlyphRow; rows without room for an eight are left to it.
__attribute__((target("avx2"))) void DrawNarrowGlyphAvx2(Surface& s, const Glyph& glyph, int gx, int gy, int col0,
                                                         int n, int row0, int row1, Colour colour) {
    const size_t bitmapEnd = static_cast<size_t>(glyph.Width) * glyph.Height;
    const int room = SurfaceWidth - (gx + col0);
    for (int r = row0; r < row1; ++r) {
        const size_t at = static_cast<size_t>(r) * glyph.Width + col0;
        const uint8_t* cover = glyph.Coverage + at;
        Colour* row = Row(s, gy + r) + gx + col0;
        if (n >= 8) {
            DrawEightAvx2(row, LoadEight(cover), colour);
            if (n == 8) continue;
            // The rest as the next eight, its bytes past the row bare, where the picture has
            // room: a step over pixels just drawn would wait for their store.
            if (std::endian::native == std::endian::little && room >= 16) {
                DrawEightAvx2(row + 8, LoadEight(cover + n - 8) >> (8 * (16 - n)), colour);
                continue;
            }
            uint64_t eight = LoadEight(cover + n - 8);
            const int done = 8 * (8 - (n - 8));  // bits of the bytes drawn already, first in memory
            eight &= std::endian::native == std::endian::little ? ~uint64_t{0} << done : ~uint64_t{0} >> done;
            DrawEightAvx2(row + n - 8, eight, colour);
        } else if (room >= 8) {
            // Near the bitmap's end, the eight bytes that end it, moved down to this row's.
            const size_t readable = bitmapEnd - at;
            uint64_t eight = 0;
            if (readable >= 8)
                eight = LoadEight(cover);
            else if (std::endian::native == std::endian::little && bitmapEnd >= 8)
                eight = LoadEight(glyph.Coverage + bitmapEnd - 8) >> (8 * (8 - readable));
            else
                std::memcpy(&eight, cover, static_cast<size_t>(n));
            DrawEightAvx2(row, FirstBytes(eight, n), colour);
        } else {
            DrawGlyphRow(row, cover, 0, n, room, bitmapEnd - at, colour);
        }
    }
}

// Sixteen bytes of 0 then sixteen of 0xFF: from 16 - n on, a mask that clears the first n
// of sixteen.
alignas(32) constexpr uint8_t AfterFirstOfSixteen[32] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                                         0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255,
                                                         255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// Rows of at least sixteen pixels; the last few by a sixteen that overlaps the ones drawn,
// their coverage taken away: bare coverage leaves a pixel as it is.
// Where the picture has room, the rest goes as eights that run past the row with bare
// coverage instead: a step over pixels just drawn would wait for their store.
__attribute__((target("avx2"))) void DrawGlyphRowAvx2(Colour* row, const uint8_t* cover, int n, int room,
                                                      Colour colour) {
    int c = 0;
    for (; c + 16 <= n; c += 16)
        BlendSixteenAvx2(row + c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + c)), colour);
    if (c == n) return;
    if (std::endian::native == std::endian::little && room >= c + 16) {
        if (n - c > 8) {
            DrawEightAvx2(row + c, LoadEight(cover + c), colour);
            c += 8;
        }
        DrawEightAvx2(row + c, LoadEight(cover + n - 8) >> (8 * (8 - (n - c))), colour);
        return;
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + n - 16));
    const __m128i keep =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(AfterFirstOfSixteen + 16 - (c - (n - 16))));
    BlendSixteenAvx2(row + n - 16, _mm_and_si128(last, keep), colour);
}
#endif

// Where a glyph's bitmap lands: its top left (gx, gy), and the columns col0..col0 + n - 1 and
// rows row0..row1 - 1 of it that fall on the picture and within rows firstRow..lastRow.
struct PlacedGlyph {
    int Gx, Gy, Col0, N, Row0, Row1;
};

PlacedGlyph PlaceGlyph(const Glyph& glyph, int penX, int top, int firstRow, int lastRow) {
    const int gx = penX + glyph.OffsetX;
    const int gy = top + glyph.OffsetY;
    const int col0 = std::max(0, -gx);
    const int col1 = std::min(glyph.Width, SurfaceWidth - gx);
    return {gx, gy, col0, col1 - col0, std::max(0, firstRow - gy), std::min(glyph.Height, lastRow + 1 - gy)};
}

// Glyph bitmaps are mostly bare or fully inked: runs of coverage bytes are skipped or
// filled, and the rest are blended several pixels at a time.
// Only picture rows firstRow..lastRow (within the picture) are drawn.
void DrawGlyph(Surface& s, const Glyph& glyph, int penX, int top, Colour colour, int firstRow, int lastRow) {
    if (glyph.Coverage == nullptr || glyph.Width <= 0 || glyph.Height <= 0) return;
    const auto [gx, gy, col0, n, row0, row1] = PlaceGlyph(glyph, penX, top, firstRow, lastRow);
    const size_t bitmapEnd = static_cast<size_t>(glyph.Width) * glyph.Height;
#ifdef KORRIVAN_AVX2_GLYPHS
    const bool avx2 = n > 0 && UseAvx2();
    if (avx2 && n < 16) return DrawNarrowGlyphAvx2(s, glyph, gx, gy, col0, n, row0, row1, colour);
#else
    [[maybe_unused]] const bool avx2 = false;
#endif
    for (int r = row0; r < row1; ++r) {
        const uint8_t* cover = glyph.Coverage + static_cast<size_t>(r) * glyph.Width + col0;
        Colour* row = Row(s, gy + r) + gx + col0;
#ifdef KORRIVAN_AVX2_GLYPHS
        if (avx2) {
            DrawGlyphRowAvx2(row, cover, n, SurfaceWidth - (gx + col0), colour);
            continue;
        }
#endif
        const size_t readable = bitmapEnd - (static_cast<size_t>(r) * glyph.Width + col0);
        DrawGlyphRow(row, cover, 0, n, SurfaceWidth - (gx + col0), readable, colour);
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


// Every print's walk: the pen start rounded, the source told of the text, each glyph handed
// to `draw` at its pen position, and the pen moved on.
template <typename Draw>
void WalkGlyphs(Surface& s, std::string_view utf8, Draw draw) {
    if (s.Glyphs == nullptr || utf8.empty()) return;
    int penX, top;
    if (!ToPixel(s.CurrentX, penX) || !ToPixel(s.CurrentY, top)) return;
    const int startX = penX;
    const int points = FontPoints(s.FontSize);
    s.Glyphs->BeginText(utf8, points, s.FontBold, penX);
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& glyph = s.Glyphs->GetGlyph(NextCodePoint(utf8, i), points, s.FontBold);
        draw(glyph, penX, top);
        penX += glyph.Advance;
    }
    s.CurrentX += penX - startX;
}

// The blend of BlendPixel on one channel, sixteen levels at once: the same sums in 16-bit
// lanes as BlendEight; coverage 0 and 255 give the level and the colour by the same sum.
#ifdef KORRIVAN_SSE2_BLENDS
inline void BlendGreySixteen(uint8_t* levels, __m128i c, unsigned level) {
    const __m128i zero = _mm_setzero_si128();
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(c, zero)) == 0xFFFF) return;
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels));
    const __m128i fg = _mm_set1_epi16(static_cast<short>(level));
    const __m128i full = _mm_set1_epi16(255);
    const __m128i round = _mm_set1_epi16(128);
    const __m128i scale = _mm_set1_epi16(257);
    auto half = [&](__m128i c16, __m128i l16) {
        const __m128i v =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(fg, c16), _mm_mullo_epi16(l16, _mm_sub_epi16(full, c16))), round);
        return _mm_mulhi_epu16(v, scale);
    };
    const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(l, zero)),
                                         half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(l, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels), out);
}

// Sixteen bytes of 0xFF then sixteen of 0: from 16 - n on, a mask of the first n of sixteen.
alignas(32) constexpr uint8_t FirstOfSixteen[32] = {255, 255, 255, 255, 255, 255, 255, 255,
                                                    255, 255, 255, 255, 255, 255, 255, 255};
inline __m128i KeepFirst(__m128i v, int n) {
    return _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(FirstOfSixteen + 16 - n)));
}
#endif

#ifdef KORRIVAN_AVX2_GLYPHS
// Sixteen of the sums of BlendGreySixteen, in one vector.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendGreyLanes(__m256i c16, __m256i l16,
                                                                             unsigned level) {
    const __m256i v = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_set1_epi16(static_cast<short>(level)), c16),
                         _mm256_mullo_epi16(l16, _mm256_sub_epi16(_mm256_set1_epi16(255), c16))),
        _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(v, _mm256_set1_epi16(257));
}

// BlendGreySixteen on thirty-two levels at once where the processor has AVX2, for the first
// whole thirty-twos of a row; returns how many levels it did.
__attribute__((target("avx2"))) int BlendGreyThirtyTwos(uint8_t* levels, const uint8_t* cover, int n,
                                                        unsigned level) {
    const __m256i zero = _mm256_setzero_si256();
    int c = 0;
    for (; c + 32 <= n; c += 32) {
        const __m256i cv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cover + c));
        if (_mm256_testz_si256(cv, cv)) continue;
        auto* at = reinterpret_cast<__m256i*>(levels + c);
        const __m256i l = _mm256_loadu_si256(at);
        // Unpacking and packing both go by 128-bit halves, so the levels come back in order.
        const __m256i low = BlendGreyLanes(_mm256_unpacklo_epi8(cv, zero), _mm256_unpacklo_epi8(l, zero), level);
        const __m256i high = BlendGreyLanes(_mm256_unpackhi_epi8(cv, zero), _mm256_unpackhi_epi8(l, zero), level);
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
    return c;
}
#endif

// DrawGlyph onto grey levels. A row's last sixteen reach past it with bare coverage, into
// the row's slack or the next row, and leave those levels as they are; the coverage past the
// row is read where the bitmap goes on (the next row's, masked off) and copied where it ends.
void DrawGreyGlyph(GreyPicture& p, const Glyph& glyph, int penX, int top, unsigned level, int firstRow,
                   int lastRow) {
    if (glyph.Coverage == nullptr || glyph.Width <= 0 || glyph.Height <= 0) return;
    const auto [gx, gy, col0, n, row0, row1] = PlaceGlyph(glyph, penX, top, firstRow, lastRow);
    if (n <= 0) return;
    const size_t bitmapEnd = static_cast<size_t>(glyph.Width) * glyph.Height;
#ifdef KORRIVAN_AVX2_GLYPHS
    const bool wide = n >= 32 && UseAvx2();
#endif
    for (int r = row0; r < row1; ++r) {
        const size_t at = static_cast<size_t>(r) * glyph.Width + col0;
        const uint8_t* cover = glyph.Coverage + at;
        uint8_t* levels = p.Levels.data() + static_cast<size_t>(gy + r) * GreyPicture::Stride + gx + col0;
        int c = 0;
#ifdef KORRIVAN_AVX2_GLYPHS
        if (wide) c = BlendGreyThirtyTwos(levels, cover, n, level);
#endif
#ifdef KORRIVAN_SSE2_BLENDS
        for (; c + 16 <= n; c += 16)
            BlendGreySixteen(levels + c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + c)), level);
        if (c == n) continue;
        __m128i rest;
        if (at + c + 16 <= bitmapEnd) {
            rest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + c));
        } else {
            alignas(16) uint8_t last[16] = {};
            std::memcpy(last, cover + c, static_cast<size_t>(n - c));
            rest = _mm_load_si128(reinterpret_cast<const __m128i*>(last));
        }
        BlendGreySixteen(levels + c, KeepFirst(rest, n - c), level);
#else
        for (; c < n; ++c)
            levels[c] = static_cast<uint8_t>((level * cover[c] + levels[c] * (255u - cover[c]) + 127) / 255);
#endif
    }
}

#ifdef KORRIVAN_SSE2_BLENDS
// Four levels from the k-th four of sixteen as the four-byte greys they stand for.
template <int K>
inline __m128i SpreadGreys(__m128i levels) {
    const __m128i pairs = K < 2 ? _mm_unpacklo_epi8(levels, levels) : _mm_unpackhi_epi8(levels, levels);
    const __m128i fours = K % 2 == 0 ? _mm_unpacklo_epi16(pairs, pairs) : _mm_unpackhi_epi16(pairs, pairs);
    return _mm_and_si128(fours, _mm_set1_epi32(0x00FFFFFF));
}

template <bool Masked, bool Kept, int K>
inline void OrThenAndFour(Colour* d, Colour* k, __m128i m, __m128i a) {
    const __m128i grey = SpreadGreys<K>(a);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * K));
    if constexpr (Masked) v = _mm_or_si128(v, SpreadGreys<K>(m));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * K), _mm_and_si128(v, grey));
    if constexpr (Kept) _mm_storeu_si128(reinterpret_cast<__m128i*>(k + 4 * K), grey);
}
#endif

inline Colour GreyOf(uint8_t level) { return level * Colour{0x010101}; }

// One row of OrThenAndGreyRows.
template <bool Masked, bool Kept>
void OrThenAndGreyRow(Colour* __restrict d, Colour* __restrict k, const uint8_t* m, const uint8_t* a) {
    int x = 0;
#ifdef KORRIVAN_SSE2_BLENDS
    for (; x + 16 <= SurfaceWidth; x += 16) {
        const __m128i levels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i masks = Masked ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + x)) : __m128i{};
        OrThenAndFour<Masked, Kept, 0>(d + x, k + x, masks, levels);
        OrThenAndFour<Masked, Kept, 1>(d + x, k + x, masks, levels);
        OrThenAndFour<Masked, Kept, 2>(d + x, k + x, masks, levels);
        OrThenAndFour<Masked, Kept, 3>(d + x, k + x, masks, levels);
    }
#endif
    for (; x < SurfaceWidth; ++x) {
        const Colour grey = GreyOf(a[x]);
        d[x] = (d[x] | (Masked ? GreyOf(m[x]) : 0)) & grey;
        if (Kept) k[x] = grey;
    }
}

}  // namespace

void PrintText(Surface& s, std::string_view utf8) { PrintTextInRows(s, utf8, 0, LastY); }

void PrintTextInRows(Surface& s, std::string_view utf8, int firstRow, int lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, LastY);
    const Colour colour = s.ForeColor;
    WalkGlyphs(s, utf8, [&](const Glyph& glyph, int penX, int top) {
        DrawGlyph(s, glyph, penX, top, colour, firstRow, lastRow);
    });
}

void FillGreyRows(GreyPicture& p, uint8_t level, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    if (first > last) return;
    std::memset(p.Levels.data() + static_cast<size_t>(first) * GreyPicture::Stride, level,
                static_cast<size_t>(last - first + 1) * GreyPicture::Stride);
}

void PrintGreyInRows(Surface& s, GreyPicture& p, std::string_view utf8, int firstRow, int lastRow) {
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, LastY);
    const unsigned level = s.ForeColor & 0xFF;
    WalkGlyphs(s, utf8, [&](const Glyph& glyph, int penX, int top) {
        DrawGreyGlyph(p, glyph, penX, top, level, firstRow, lastRow);
    });
}

void OrThenAndGreyRows(Surface& dst, const GreyPicture* mask, const GreyPicture& picture, Surface* keep, int first,
                       int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    for (int y = first; y <= last; ++y) {
        Colour* d = Row(dst, y);
        Colour* k = keep != nullptr ? Row(*keep, y) : nullptr;
        const size_t at = static_cast<size_t>(y) * GreyPicture::Stride;
        const uint8_t* m = mask != nullptr ? mask->Levels.data() + at : nullptr;
        const uint8_t* a = picture.Levels.data() + at;
        if (m != nullptr)
            k != nullptr ? OrThenAndGreyRow<true, true>(d, k, m, a) : OrThenAndGreyRow<true, false>(d, k, m, a);
        else
            k != nullptr ? OrThenAndGreyRow<false, true>(d, k, m, a) : OrThenAndGreyRow<false, false>(d, k, m, a);
    }
}

void AndWholeRowsWithColour(Surface& dst, Colour colour, int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, LastY);
    const Pixels4 lacking = ~(Pixels4{} + colour);
    static_assert(SurfaceWidth % 16 == 12);
    for (int y = first; y <= last; ++y) {
        Colour* d = Row(dst, y);
        // Four sums side by side, so the loads need not wait on one another.
        Pixels4 a = Load4(d), b = Load4(d + 4), c = Load4(d + 8), e{};
        for (int x = 12; x < SurfaceWidth; x += 16) {
            a |= Load4(d + x);
            b |= Load4(d + x + 4);
            c |= Load4(d + x + 8);
            e |= Load4(d + x + 12);
        }
        const Pixels4 any = ((a | b) | (c | e)) & lacking;
        if ((any[0] | any[1] | any[2] | any[3]) == 0) continue;
        for (int x = 0; x < SurfaceWidth; ++x) d[x] &= colour;
    }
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
