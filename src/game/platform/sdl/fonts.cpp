/*
 * Picks a font through fontconfig and draws its glyphs with SDL_ttf. A list of patterns is
 * narrowed to one FontFace, which is paired with a real bold face if the family has one and handed
 * to a glyph source that opens each size on demand and caches each glyph. Failures end in a
 * warning text and a source of empty glyphs, so callers get a usable object either way.
 */
#include "game/platform/sdl/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace {

// Code points the game's own texts need: kana, kanji, full-width punctuation and arrows.
constexpr char32_t JapaneseProbe[] = {U'あ', U'ア', U'強', U'衝', U'！', U'←', U'↓'};

// Points are at 96 dpi, as the game's surfaces were laid out.
constexpr unsigned FontDpi = 96;
// Also keeps the size within the eight bits that GetGlyph's cache key gives it.
constexpr int LargestSize = 255;

// Returns a copy, because the string fontconfig hands out belongs to the pattern and goes when the
// pattern is destroyed.
std::string StringOf(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

bool BoolOf(FcPattern* p, const char* object) {
    FcBool b = FcFalse;
    return FcPatternGetBool(p, object, 0, &b) == FcResultMatch && b;
}

// Every probe character must be present: a font with kana but without one of the kanji or arrows
// does not count.
bool HasJapanese(FcPattern* p) {
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    return std::all_of(std::begin(JapaneseProbe), std::end(JapaneseProbe),
                       [&](char32_t c) { return FcCharSetHasChar(cs, static_cast<FcChar32>(c)); });
}

// Runs the configuration's substitutions and FcFontMatch; nullptr when nothing matches.
FcPattern* MatchPattern(FcPattern* pattern) {
    if (!FcInit()) return nullptr;
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // caller still owns `pattern` afterwards, and must destroy the returned match as well.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // A match without a file could not be opened later, so it is treated as no match.
    if (match && StringOf(match, FC_FILE).empty()) {
        FcPatternDestroy(match);
        return nullptr;
    }
    return match;
}

// Copies what is needed out of the match, so the caller can destroy it right after. The index
// tells apart the faces of a collection file.
FontFace FaceOf(FcPattern* match) {
    FontFace f;
    f.File = StringOf(match, FC_FILE);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.Index = index;
    f.Family = StringOf(match, FC_FAMILY);
    f.Japanese = HasJapanese(match);
    return f;
}

// The bold face of the family, or none when fontconfig would only embolden the regular one.
std::optional<FontFace> MatchBoldFace(const FontFace& regular) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(regular.Family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, FC_WEIGHT_BOLD);
    FcPattern* match = MatchPattern(p);
    FcPatternDestroy(p);
    if (!match) return std::nullopt;
    std::optional<FontFace> bold;
    int weight = 0;
    FontFace f = FaceOf(match);
    // Fontconfig answers with the nearest font even when no bold exists, so the answer is checked:
    // not artificially emboldened, at least demibold, of the same family, and a different file or
    // index from the regular face.
    const bool realBold = !BoolOf(match, FC_EMBOLDEN) &&
                          FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                          weight >= FC_WEIGHT_DEMIBOLD && f.Family == regular.Family &&
                          (f.File != regular.File || f.Index != regular.Index);
    if (realBold) bold = f;
    FcPatternDestroy(match);
    return bold;
}

// G.Coverage points into the vector beside it, so the two must live together and the vector must
// not be resized once the pointer is set.
struct CachedGlyph {
    Glyph G;
    std::vector<uint8_t> Coverage;
};

// Nothing to draw with: every glyph is empty, and the game still runs.
struct NoGlyphs : GlyphSource {
    Glyph Empty;
    const Glyph& GetGlyph(char32_t, int, bool) override { return Empty; }
};

// Owns the opened fonts and one TTF_Init made by its creator, which the destructor gives back.
// SDL_ttf must therefore be running before an object is made.
class TtfGlyphs : public GlyphSource {
public:
    TtfGlyphs(FontFace regular, std::optional<FontFace> bold)
        : Regular(std::move(regular)), Bold(std::move(bold)) {}
    ~TtfGlyphs() override {
        // Fonts are closed before TTF_Quit, since they cannot be closed properly once the library
        // is down. Sizes that failed to open are stored as null and skipped.
        for (auto& [key, font] : Fonts)
            if (font) TTF_CloseFont(font);
        TTF_Quit();
    }
    // A copy would close the same fonts and quit SDL_ttf a second time.
    TtfGlyphs(const TtfGlyphs&) = delete;
    TtfGlyphs& operator=(const TtfGlyphs&) = delete;

    // Opens the regular face once up front, so a font SDL_ttf cannot read is found at once.
    bool Usable() { return FontFor(12, false) != nullptr; }

    const Glyph& GetGlyph(char32_t codepoint, int sizePoints, bool bold) override {
        if (sizePoints < 1 || sizePoints > LargestSize || codepoint > 0x10FFFF) return Empty;
        // The code point takes bits 0 to 20, the size bits 21 to 28 and the weight bit 29, which
        // the range check above guarantees. 'A' (65) at size 12 is 65 + 12 * 2097152 = 25165889;
        // its bold form adds 536870912.
        const uint64_t key = static_cast<uint64_t>(codepoint) | static_cast<uint64_t>(sizePoints) << 21 |
                             static_cast<uint64_t>(bold) << 29;
        auto it = Cache.find(key);
        if (it != Cache.end()) return it->second->G;
        auto cached = std::make_unique<CachedGlyph>();
        // If the font is missing or drawing fails, the glyph is cached as it stands, so the
        // failure is not repeated at each print. Entries are never removed, so returned references
        // hold as long as this object.
        if (TTF_Font* font = FontFor(sizePoints, bold)) Render(font, codepoint, *cached);
        return Cache.emplace(key, std::move(cached)).first->second->G;
    }

private:
    TTF_Font* FontFor(int size, bool bold) {
        // Size 12 gives 24 for regular and 25 for bold, so the two weights never share an entry.
        const int key = size * 2 + (bold ? 1 : 0);
        auto it = Fonts.find(key);
        if (it != Fonts.end()) return it->second;
        const FontFace& face = bold && Bold ? *Bold : Regular;
        TTF_Font* font = TTF_OpenFontIndexDPI(face.File.c_str(), size, face.Index, FontDpi, FontDpi);
        // SDL_ttf thickens the regular face only when no real bold was found; styling a real bold
        // would thicken it twice.
        if (font && bold && !Bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        Fonts.emplace(key, font);
        return font;
    }

    static void Render(TTF_Font* font, char32_t codepoint, CachedGlyph& out) {
        const Uint32 ch = static_cast<Uint32>(codepoint);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, ch, &minx, &maxx, &miny, &maxy, &advance) != 0) return;
        // Set before drawing, so a glyph without ink, such as a space, still moves the pen.
        out.G.Advance = advance;
        SDL_Surface* s = TTF_RenderGlyph32_Blended(font, ch, SDL_Color{255, 255, 255, 255});
        if (!s) return;
        // SDL_ttf puts the pen this far into the picture when the ink starts left of it
        // or rises above the ascent line; the picture's top row is otherwise the cell's top.
        const int penX = std::max(0, -minx);
        const int cellTop = std::max(0, maxy - TTF_FontAscent(font));
        std::vector<uint8_t> alpha(static_cast<size_t>(s->w) * s->h);
        // The bounds start inside out: if no pixel has ink, or the surface cannot be locked,
        // `right` stays below `left` and no bitmap is stored.
        int left = s->w, right = -1, top = s->h, bottom = -1;
        if (SDL_LockSurface(s) == 0) {
            for (int y = 0; y < s->h; ++y) {
                // Rows are stepped by the pitch in bytes, which may be more than the width times
                // four.
                const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    Uint8 r, g, b, a;
                    SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
                    // The text is drawn in white, so only alpha carries the shape and serves as
                    // the coverage.
                    alpha[static_cast<size_t>(y) * s->w + x] = a;
                    if (a) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
            }
            SDL_UnlockSurface(s);
        }
        if (right >= left) {
            // Keep only the inked rectangle: the cache then holds a few hundred small bitmaps.
            const int w = right - left + 1, h = bottom - top + 1;
            // Sized before its address is taken below. Rows are packed without padding, so row y
            // starts at y * w.
            out.Coverage.resize(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y)
                std::copy_n(&alpha[static_cast<size_t>(top + y) * s->w + left], w, &out.Coverage[static_cast<size_t>(y) * w]);
            out.G.Width = w;
            out.G.Height = h;
            // Relative to the pen: with minx = -2 the pen is at column 2, so ink from column 0
            // gives an offset of -2.
            out.G.OffsetX = left - penX;
            out.G.OffsetY = top - cellTop;
            out.G.Coverage = out.Coverage.data();
        }
        SDL_FreeSurface(s);
    }

    FontFace Regular;
    std::optional<FontFace> Bold;
    // By size and weight; null marks a font that could not be opened, so it is not tried again.
    std::unordered_map<int, TTF_Font*> Fonts;
    std::unordered_map<uint64_t, std::unique_ptr<CachedGlyph>> Cache;
    Glyph Empty;
};

}  // namespace

const std::vector<std::string>& PreferredFontPatterns() {
    // Tried in this order. Being static, the list outlives the returned reference.
    static const std::vector<std::string> patterns = {"IPAPGothic", "sans-serif:lang=ja"};
    return patterns;
}

std::optional<FontFace> MatchFontFace(const std::string& pattern) {
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!p) return std::nullopt;
    FcPattern* match = MatchPattern(p);
    FcPatternDestroy(p);
    if (!match) return std::nullopt;
    FontFace f = FaceOf(match);
    FcPatternDestroy(match);
    return f;
}

// The first pattern whose match has the Japanese characters wins, with an empty warning. Otherwise
// the first match of any kind is used, then plain "sans-serif", and a warning says so; no font at
// all gives nullopt.
std::optional<FontFace> ChooseUiFontFace(const std::vector<std::string>& patterns, std::string& warning) {
    warning.clear();
    std::optional<FontFace> fallback;
    for (const std::string& pattern : patterns) {
        std::optional<FontFace> f = MatchFontFace(pattern);
        if (f && f->Japanese) return f;
        if (f && !fallback) fallback = f;
    }
    if (!fallback) fallback = MatchFontFace("sans-serif");
    if (!fallback) {
        warning = "no font found; texts will not be drawn";
        return std::nullopt;
    }
    warning = "no Japanese-capable font found; using " + fallback->Family;
    return fallback;
}

std::unique_ptr<GlyphSource> CreateGlyphSourceFromFace(const FontFace& face, std::string& warning) {
    if (TTF_Init() != 0) {
        warning = std::string("cannot start SDL_ttf (") + TTF_GetError() + "); texts will not be drawn";
        return std::make_unique<NoGlyphs>();
    }
    // From here the new object is responsible for TTF_Quit, also when it is dropped below as
    // unusable.
    auto glyphs = std::make_unique<TtfGlyphs>(face, MatchBoldFace(face));
    if (!glyphs->Usable()) {
        // The error text is read before the return destroys `glyphs`, whose destructor calls into
        // SDL_ttf again.
        warning = "cannot read the font " + face.File + " (" + TTF_GetError() + "); texts will not be drawn";
        return std::make_unique<NoGlyphs>();
    }
    return glyphs;
}

std::unique_ptr<GlyphSource> CreateGlyphSourceFromPatterns(const std::vector<std::string>& patterns,
                                                           std::string& warning) {
    std::optional<FontFace> face = ChooseUiFontFace(patterns, warning);
    if (!face) return std::make_unique<NoGlyphs>();
    // Kept apart so that a successful opening leaves the warning about the font choice standing,
    // while a failed one replaces it.
    std::string openWarning;
    std::unique_ptr<GlyphSource> glyphs = CreateGlyphSourceFromFace(*face, openWarning);
    if (!openWarning.empty()) warning = openWarning;
    return glyphs;
}

std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning) {
    return CreateGlyphSourceFromPatterns(PreferredFontPatterns(), warning);
}
