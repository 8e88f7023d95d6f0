// A glyph source that narrows each printed text just enough to fit the room the layout
// gives it (text_fit.h); the rasteriser behind it draws one glyph at a share of its width.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "game/platform/surface.h"

class FittedGlyphs : public GlyphSource {
public:
    // Shares of a text's natural width, in thousandths.
    static constexpr int WholeWidth = 1000;
    // Narrower than this a text stops being readable; it is left to overflow instead.
    static constexpr int NarrowestWidth = 550;
    static constexpr int LargestSize = 255;

    void BeginText(std::string_view utf8, int sizePoints, bool bold, int x) override;
    const Glyph& GetGlyph(char32_t codepoint, int sizePoints, bool bold) override {
        return GlyphAt(codepoint, sizePoints, bold, Share);
    }
    // How far the ink of a text reaches from its pen start, at a share of its width.
    int InkWidth(std::string_view utf8, int sizePoints, bool bold, int share);
    int CurrentShare() const { return Share; }

protected:
    struct CachedGlyph {
        Glyph G;
        std::vector<uint8_t> Coverage;
    };
    // Rasterises one glyph at `share` of its width into `out` (left empty for no ink).
    virtual void Render(char32_t codepoint, int sizePoints, bool bold, int share, CachedGlyph& out) = 0;

private:
    const Glyph& GlyphAt(char32_t codepoint, int sizePoints, bool bold, int share);

    int Share = WholeWidth;
    std::unordered_map<std::string, int> Shares;
    std::string ShareKey;
    // Glyphs found lately, by their cache key; a key no glyph has marks an empty entry.
    struct RecentGlyph {
        uint64_t Key = ~uint64_t{0};
        const Glyph* G = nullptr;
    };
    static constexpr int RecentBits = 8;
    std::array<RecentGlyph, 1 << RecentBits> Recent{};
    std::unordered_map<uint64_t, std::unique_ptr<CachedGlyph>> Cache;
    Glyph Empty;
};

// Decodes well-formed UTF-8 (the game's own literals); a stray byte counts as itself.
char32_t NextTextCodePoint(std::string_view s, size_t& i);
