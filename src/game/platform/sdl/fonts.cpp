#include "game/platform/sdl/fonts.h"

namespace {
struct NoGlyphs : GlyphSource {
    Glyph Empty;
    const Glyph& GetGlyph(char32_t, int, bool) override { return Empty; }
};
}  // namespace

std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning) {
    warning = "fonts are not built yet";
    return std::make_unique<NoGlyphs>();
}
