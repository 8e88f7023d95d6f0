#include "game/platform/fitted_glyphs.h"

#include <algorithm>

#include "game/platform/text_fit.h"

namespace {
constexpr int WidthStep = 10;
}  // namespace

char32_t NextTextCodePoint(std::string_view s, size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (i + static_cast<size_t>(n) > s.size()) {
        ++i;
        return b;
    }
    char32_t c = n == 1 ? b : b & (0x3F >> (n - 1));
    for (int k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<size_t>(n);
    return c;
}

void FittedGlyphs::BeginText(std::string_view utf8, int sizePoints, bool bold, int x) {
    Share = WholeWidth;
    if (sizePoints < 1 || sizePoints > LargestSize) return;
    const int room = RoomOfText(utf8, sizePoints, bold, x);
    if (room <= 0) return;  // wholly outside the picture: nobody sees it
    // Most texts fit at their natural width, which the loop below would find first; only the
    // narrowed ones are remembered, so numbers that change every frame do not pile up.
    if (InkWidth(utf8, sizePoints, bold, WholeWidth) <= room) return;
    // The text, then its size, weight and room as bytes, in a key kept from print to print.
    std::string& key = ShareKey;
    key.assign(utf8);
    const int numbers[] = {sizePoints, bold ? 1 : 0, room};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    auto it = Shares.find(key);
    if (it != Shares.end()) {
        Share = it->second;
        return;
    }
    // Just narrow enough: glyph widths are whole pixels, so the fit is found by trying.
    int share = WholeWidth;
    while (share > NarrowestWidth && InkWidth(utf8, sizePoints, bold, share) > room) share -= WidthStep;
    Shares.emplace(key, share);
    Share = share;
}

int FittedGlyphs::InkWidth(std::string_view utf8, int sizePoints, bool bold, int share) {
    int pen = 0, right = 0;
    for (size_t i = 0; i < utf8.size();) {
        const Glyph& g = GlyphAt(NextTextCodePoint(utf8, i), sizePoints, bold, share);
        if (g.Width > 0) right = std::max(right, pen + g.OffsetX + g.Width);
        pen += g.Advance;
    }
    return right;
}

const Glyph& FittedGlyphs::GlyphAt(char32_t codepoint, int sizePoints, bool bold, int share) {
    if (sizePoints < 1 || sizePoints > LargestSize || codepoint > 0x10FFFF) return Empty;
    const uint64_t key = static_cast<uint64_t>(codepoint) | static_cast<uint64_t>(sizePoints) << 21 |
                         static_cast<uint64_t>(bold) << 29 | static_cast<uint64_t>(share) << 30;
    // The glyphs a frame prints are few: most are found in a small table before the map.
    RecentGlyph& recent = Recent[(key * 0x9E3779B97F4A7C15u) >> (64 - RecentBits)];
    if (recent.Key == key) return *recent.G;
    auto it = Cache.find(key);
    if (it == Cache.end()) {
        auto cached = std::make_unique<CachedGlyph>();
        Render(codepoint, sizePoints, bold, share, *cached);
        it = Cache.emplace(key, std::move(cached)).first;
    }
    recent = RecentGlyph{key, &it->second->G};
    return *recent.G;
}
