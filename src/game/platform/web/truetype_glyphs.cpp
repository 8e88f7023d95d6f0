/*
 * Turns the bytes of one font into glyph bitmaps on demand and keeps those it has rendered. A
 * request is looked up by code point, size and boldness; on a miss the glyph is rendered with
 * stb_truetype, trimmed to its inked pixels and stored, so a returned reference stays good as long
 * as its source lives. The font must be opened before the first request, which the factory at the
 * end sees to. If opening fails, the factory hands out a source whose glyphs are empty.
 */
#include "game/platform/web/truetype_glyphs.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

// Points are at 96 dpi, as the game's surfaces were laid out.
constexpr double PixelsPerPoint = 96.0 / 72.0;
// The most that fits the eight bits the cache key gives the size.
constexpr int LargestSize = 255;

// G.Coverage points into the vector beside it, so a copy of this struct would still point at the
// pixels of the first.
struct CachedGlyph {
    Glyph G;
    std::vector<uint8_t> Coverage;
};

class TrueTypeGlyphs : public GlyphSource {
public:
    explicit TrueTypeGlyphs(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)) {}

    bool Open() {
        const int offset = stbtt_GetFontOffsetForIndex(Bytes.data(), 0);
        return offset >= 0 && stbtt_InitFont(&Font, Bytes.data(), offset) != 0;
    }

    const Glyph& GetGlyph(char32_t codepoint, int sizePoints, bool bold) override {
        if (sizePoints < 1 || sizePoints > LargestSize || codepoint > 0x10FFFF) return Empty;
        // A code point up to 0x10FFFF needs 21 bits, so the size starts at bit 21 and bold sits at
        // bit 29; no two requests share a key.
        const uint64_t key = static_cast<uint64_t>(codepoint) | static_cast<uint64_t>(sizePoints) << 21 |
                             static_cast<uint64_t>(bold) << 29;
        auto it = Cache.find(key);
        if (it != Cache.end()) return it->second->G;
        auto cached = std::make_unique<CachedGlyph>();
        Render(codepoint, sizePoints, bold, *cached);
        return Cache.emplace(key, std::move(cached)).first->second->G;
    }

private:
    void Render(char32_t codepoint, int sizePoints, bool bold, CachedGlyph& out) {
        const int index = stbtt_FindGlyphIndex(&Font, static_cast<int>(codepoint));
        // FreeType, under the desktop's SDL_ttf, works at a whole number of pixels per em.
        const int ppem = static_cast<int>(std::lround(sizePoints * PixelsPerPoint));
        // 18 points, for example, make 24 pixels per em, and bold then adds 24 / 10 = 2 columns.
        const float scale = stbtt_ScaleForMappingEmToPixels(&Font, static_cast<float>(ppem));
        int ascender = 0, descender = 0, lineGap = 0;
        stbtt_GetFontVMetrics(&Font, &ascender, &descender, &lineGap);
        const int ascent = static_cast<int>(std::ceil(ascender * static_cast<double>(scale)));
        // The desktop's emboldening widens each glyph by a tenth of its size, to the right.
        const int overhang = bold ? ppem / 10 : 0;

        int advanceWidth = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&Font, index, &advanceWidth, &leftBearing);
        out.G.Advance = static_cast<int>(std::lround(advanceWidth * static_cast<double>(scale))) + overhang;

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&Font, index, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // The advance is already set, so a space moves the pen though it has no pixels.
        if (w <= 0 || h <= 0) return;
        std::vector<uint8_t> plain(static_cast<size_t>(w) * h);
        stbtt_MakeGlyphBitmap(&Font, plain.data(), w, h, w, scale, scale, index);
        const int outW = w + overhang;
        std::vector<uint8_t> wide(static_cast<size_t>(outW) * h, 0);
        // The box starts inside out, so a glyph without ink leaves right below left.
        int left = outW, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < outW; ++x) {
                uint8_t c = 0;
                // Takes the strongest of the pixels up to `overhang` columns to the left. With w =
                // 5 and an overhang of 2, column 6 sees only source column 4.
                for (int from = std::max(0, x - overhang); from <= std::min(x, w - 1); ++from)
                    c = std::max(c, plain[static_cast<size_t>(y) * w + from]);
                wide[static_cast<size_t>(y) * outW + x] = c;
                if (c == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (right < left) return;
        // Only the inked rectangle, as the desktop keeps it: the same offsets and sizes.
        out.G.Width = right - left + 1;
        out.G.Height = bottom - top + 1;
        out.Coverage.resize(static_cast<size_t>(out.G.Width) * out.G.Height);
        for (int y = 0; y < out.G.Height; ++y)
            std::copy_n(&wide[static_cast<size_t>(top + y) * outW + left], out.G.Width,
                        &out.Coverage[static_cast<size_t>(y) * out.G.Width]);
        out.G.OffsetX = x0 + left;
        // y0 counts from the baseline and is negative above it; adding the ascent makes the offset
        // count from the top of the line.
        out.G.OffsetY = ascent + y0 + top;
        out.G.Coverage = out.Coverage.data();
    }

    // stb_truetype keeps a pointer into this buffer instead of a copy, so it must not change once
    // Open has run.
    std::vector<uint8_t> Bytes;
    stbtt_fontinfo Font{};
    std::unordered_map<uint64_t, std::unique_ptr<CachedGlyph>> Cache;
    Glyph Empty;
};

struct NoGlyphs : GlyphSource {
    Glyph Empty;
    const Glyph& GetGlyph(char32_t, int, bool) override { return Empty; }
};

}  // namespace

std::unique_ptr<GlyphSource> CreateTrueTypeGlyphSource(std::vector<uint8_t> fontBytes, std::string& warning) {
    auto glyphs = std::make_unique<TrueTypeGlyphs>(std::move(fontBytes));
    if (glyphs->Open()) return glyphs;
    warning = "the font file is no TrueType font; texts will not be drawn";
    return std::make_unique<NoGlyphs>();
}
