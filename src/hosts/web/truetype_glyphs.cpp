/*
 * Rasterises one glyph at a time with stb_truetype, imitating FreeType's rounding so that texts
 * keep the desktop's metrics. The factory loads up to four faces and falls back where one is
 * unusable. Render then picks a face, scales and narrows the outline, thickens it if the face asks
 * for that, and crops the result to its ink.
 */
#include "hosts/web/truetype_glyphs.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "game/platform/fitted_glyphs.h"

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

namespace {

// Points are at 96 dpi, as the game's surfaces were laid out.
constexpr double PixelsPerPoint = 96.0 / 72.0;

// Info points into the storage of Bytes, so Bytes must stay unchanged for as long as the face is
// used.
struct Face {
    std::vector<uint8_t> Bytes;
    stbtt_fontinfo Info{};
    bool Open = false;
    bool Embolden = false;

    bool Load(std::vector<uint8_t> bytes, bool embolden) {
        Bytes = std::move(bytes);
        Embolden = embolden;
        // Takes the first font of a collection; empty or unrecognised bytes give -1 and leave the
        // face closed.
        const int offset = Bytes.empty() ? -1 : stbtt_GetFontOffsetForIndex(Bytes.data(), 0);
        Open = offset >= 0 && stbtt_InitFont(&Info, Bytes.data(), offset) != 0;
        return Open;
    }
};

// Whole pixels per em, as FreeType sizes a face for the desktop.
int PixelsPerEm(int sizePoints) { return static_cast<int>(std::lround(sizePoints * PixelsPerPoint)); }

// The designed ascent (OS/2's typographic one), as the desktop places the text cell's top.
int AscentPixels(const stbtt_fontinfo& f, int ppem) {
    int typoAscent = 0, typoDescent = 0, typoGap = 0;
    // Offset 18 of the head table holds the units per em.
    const int unitsPerEm = f.head ? ttUSHORT(f.data + f.head + 18) : 0;
    // Rounded up: an ascent of 880 in 1000 units at 16 pixels is 14.08, so 15. Without usable OS/2
    // values the general vertical metrics serve instead.
    if (stbtt_GetFontVMetricsOS2(&f, &typoAscent, &typoDescent, &typoGap) && typoAscent > 0 && unitsPerEm > 0)
        return static_cast<int>(std::ceil(static_cast<double>(typoAscent) * ppem / unitsPerEm));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&f, &ascent, &descent, &gap);
    return static_cast<int>(std::ceil(ascent * static_cast<double>(stbtt_ScaleForMappingEmToPixels(&f, static_cast<float>(ppem)))));
}

class TrueTypeGlyphs : public FittedGlyphs {
public:
    Face Regular, Bold, SymbolsRegular, SymbolsBold;

protected:
    void Render(char32_t codepoint, int sizePoints, bool bold, int share, CachedGlyph& out) override {
        Face& main = bold ? Bold : Regular;
        if (!main.Open) return;
        Face* from = &main;
        int index = stbtt_FindGlyphIndex(&main.Info, static_cast<int>(codepoint));
        Face& symbols = bold ? SymbolsBold : SymbolsRegular;
        // Index 0 is the face's missing-glyph shape. The symbol face replaces it only when it has
        // the character; otherwise the main face's shape is drawn.
        if (index == 0 && symbols.Open) {
            const int other = stbtt_FindGlyphIndex(&symbols.Info, static_cast<int>(codepoint));
            if (other != 0) {
                from = &symbols;
                index = other;
            }
        }
        // 12 points make 16 pixels; 10 points make 13.33, rounded to 13.
        const int ppem = PixelsPerEm(sizePoints);
        // The cell's top is the main face's ascent line, whichever face draws the glyph.
        const int ascent = AscentPixels(main.Info, ppem);
        const stbtt_fontinfo& f = from->Info;
        // FreeType rounds the size to whole pixels per em for TrueType outlines only.
        const double em = f.cff.size > 0 ? sizePoints * PixelsPerPoint : ppem;
        const double scale = stbtt_ScaleForMappingEmToPixels(&f, static_cast<float>(em));
        // The share of the full width, rounded to 1/65536 steps; it narrows x and leaves the
        // height alone.
        const double squeeze = std::lround(share * 65536.0 / WholeWidth) / 65536.0;
        const auto scaleX = static_cast<float>(scale * squeeze), scaleY = static_cast<float>(scale);
        // FreeType's emboldening widens and heightens by a 24th of the em, half to each side.
        const int strength = from->Embolden ? static_cast<int>(std::lround(ppem / 24.0)) : 0;

        int advanceWidth = 0, leftBearing = 0;
        stbtt_GetGlyphHMetrics(&f, index, &advanceWidth, &leftBearing);
        // Hinted to whole pixels, then squeezed, as the desktop's advance.
        const long hinted = std::lround(advanceWidth * scale) + strength;
        // Set before the early returns below, so a space still moves the pen. A hinted advance of
        // 9 squeezed to 0.75 is 6.75, so 7.
        out.G.Advance = static_cast<int>(std::lround(hinted * squeeze));

        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBox(&f, index, scaleX, scaleY, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0) return;
        std::vector<uint8_t> plain(static_cast<size_t>(w) * h);
        stbtt_MakeGlyphBitmap(&f, plain.data(), w, h, w, scaleX, scaleY, index);
        const int outW = w + strength, outH = h + strength;
        std::vector<uint8_t> wide(static_cast<size_t>(outW) * outH, 0);
        // The bounds start inside out: the first inked pixel sets all four, and `right` stays -1
        // when there is none.
        int left = outW, right = -1, top = outH, bottom = -1;
        for (int y = 0; y < outH; ++y)
            for (int x = 0; x < outW; ++x) {
                uint8_t c = 0;
                // Each pixel takes the darkest source pixel up to `strength` to its left and
                // above. With strength 1, ink at column 3, row 2 spreads to columns 3-4 and rows
                // 2-3; with 0 this is a plain copy.
                for (int fy = std::max(0, y - strength); fy <= std::min(y, h - 1); ++fy)
                    for (int fx = std::max(0, x - strength); fx <= std::min(x, w - 1); ++fx)
                        c = std::max(c, plain[static_cast<size_t>(fy) * w + fx]);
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
        // y0 counts down from the baseline, so it is negative above it. Taking off `strength` puts
        // the added rows on top and keeps the bottom edge: 15 - 11 - 1 + 0 = 3.
        out.G.OffsetY = ascent + y0 - strength + top;
        // Points into `out` itself, so Coverage must not be resized afterwards.
        out.G.Coverage = out.Coverage.data();
    }

};

struct NoGlyphs : GlyphSource {
    Glyph Empty;
    const Glyph& GetGlyph(char32_t, int, bool) override { return Empty; }
};

}  // namespace

std::unique_ptr<GlyphSource> CreateTrueTypeGlyphSource(FontFiles files, std::string& warning) {
    auto glyphs = std::make_unique<TrueTypeGlyphs>();
    // Passed as a copy, because the bold fallback may still need these bytes.
    if (!glyphs->Regular.Load(files.Regular, false)) {
        warning = "the game's font file cannot be read; texts will not be drawn";
        return std::make_unique<NoGlyphs>();
    }
    if (!glyphs->Bold.Load(std::move(files.Bold), false)) glyphs->Bold.Load(std::move(files.Regular), true);
    // The same file is loaded twice, the second time emboldened. If it cannot be read, both symbol
    // faces stay closed and Render keeps to the main face.
    if (glyphs->SymbolsRegular.Load(files.Symbols, false)) glyphs->SymbolsBold.Load(std::move(files.Symbols), true);
    return glyphs;
}
