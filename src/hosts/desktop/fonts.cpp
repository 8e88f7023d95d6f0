/*
 * Finds fonts through fontconfig and rasterises their glyphs with FreeType for the game's texts. A
 * pattern is matched to a FontFace, and the first face that covers the Japanese probe is
 * preferred. That face, a bold one and, where needed, one for symbols are opened in
 * FreeTypeGlyphs, whose Render fills one glyph at a time for its base FittedGlyphs. If no face can
 * be found or opened, a source of empty glyphs takes its place and the caller gets a warning, not
 * a failure.
 */
#include "hosts/desktop/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/platform/fitted_glyphs.h"
#include "game/platform/text_fit.h"

namespace {

// Kana and kanji the game's own texts need: a face without them cannot be the game's face.
constexpr char32_t JapaneseProbe[] = {U'あ', U'ア', U'強', U'衝'};
// Full-width punctuation and arrows, which a narrow Japanese face may lack: they then
// come from a face that has them.
constexpr char32_t SymbolProbe[] = {U'！', U'←', U'↓'};

// Points are at 96 dpi, as the game's surfaces were laid out.
constexpr unsigned FontDpi = 96;

// Copies the text, because fontconfig's string belongs to the pattern and goes away with it. Empty
// when the property is missing.
std::string StringOf(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, 0, &s) != FcResultMatch || !s) return {};
    return reinterpret_cast<const char*>(s);
}

bool BoolOf(FcPattern* p, const char* object) {
    FcBool b = FcFalse;
    return FcPatternGetBool(p, object, 0, &b) == FcResultMatch && b;
}

template <size_t N>
bool HasAll(FcPattern* p, const char32_t (&probe)[N]) {
    // The set still belongs to the pattern and must not be destroyed here. A match without one
    // counts as covering nothing.
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
    return std::all_of(std::begin(probe), std::end(probe),
                       [&](char32_t c) { return FcCharSetHasChar(cs, static_cast<FcChar32>(c)); });
}

// Runs the configuration's substitutions and FcFontMatch; nullptr when nothing matches.
FcPattern* MatchPattern(FcPattern* pattern) {
    // The caller keeps `pattern` and must destroy the match it gets. Both substitutions have to
    // run before FcFontMatch, which expects a completed pattern.
    if (!FcInit()) return nullptr;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // A match without a file cannot be opened by FreeType, so it counts as no match.
    if (match && StringOf(match, FC_FILE).empty()) {
        FcPatternDestroy(match);
        return nullptr;
    }
    return match;
}

// Copies everything out of the match, so the caller can destroy it straight after.
FontFace FaceOf(FcPattern* match) {
    FontFace f;
    f.File = StringOf(match, FC_FILE);
    int index = 0;
    // Tells apart the faces of one collection file; without it the face keeps its default index.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.Index = index;
    f.Family = StringOf(match, FC_FAMILY);
    f.Japanese = HasAll(match, JapaneseProbe);
    f.Symbols = HasAll(match, SymbolProbe);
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
    // Fontconfig answers with the nearest font even when the family has no bold, so the match is
    // checked: not emboldened artificially, at least semi-bold, of the same family, and not the
    // regular face again. A family with only a regular face typically fails on weight and on file.
    const bool realBold = !BoolOf(match, FC_EMBOLDEN) &&
                          FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                          weight >= FC_WEIGHT_DEMIBOLD && f.Family == regular.Family &&
                          (f.File != regular.File || f.Index != regular.Index);
    if (realBold) bold = f;
    FcPatternDestroy(match);
    return bold;
}

// Nothing to draw with: every glyph is empty, and the game still runs.
struct NoGlyphs : GlyphSource {
    Glyph Empty;
    const Glyph& GetGlyph(char32_t, int, bool) override { return Empty; }
};

// One face opened by FreeType; `Embolden` when fontconfig had no real bold for it.
struct OpenFace {
    FT_Face Face = nullptr;
    bool Embolden = false;
};

// Owns the FreeType library and up to four faces, hence not copyable: a copy would free them
// twice. A face that could not be opened stays null, and Render checks for that.
class FreeTypeGlyphs : public FittedGlyphs {
public:
    FreeTypeGlyphs() = default;
    ~FreeTypeGlyphs() override {
        // Faces go before the library, since FT_Done_FreeType also destroys whatever faces it
        // still holds.
        for (OpenFace* f : {&Regular, &Bold, &SymbolsRegular, &SymbolsBold})
            if (f->Face) FT_Done_Face(f->Face);
        if (Library) FT_Done_FreeType(Library);
    }
    FreeTypeGlyphs(const FreeTypeGlyphs&) = delete;
    FreeTypeGlyphs& operator=(const FreeTypeGlyphs&) = delete;

    // False (and `error`) when the regular face cannot be read.
    bool Open(const FontFace& regular, const std::optional<FontFace>& bold, const std::optional<FontFace>& symbols,
              std::string& error) {
        if (FT_Init_FreeType(&Library) != 0) {
            // Leaves the destructor nothing to free.
            Library = nullptr;
            error = "cannot start FreeType";
            return false;
        }
        if (!OpenOne(regular, false, Regular)) {
            error = "cannot read the font " + regular.File;
            return false;
        }
        // With no bold face, or one that cannot be read, the regular face is opened a second time
        // and emboldened when drawn.
        if (!bold || !OpenOne(*bold, false, Bold)) OpenOne(regular, true, Bold);
        // Failures here are not reported: the symbols faces are an extra, and without them the
        // main face is used alone.
        if (symbols && symbols->File != regular.File) {
            OpenOne(*symbols, false, SymbolsRegular);
            std::optional<FontFace> symbolsBold = MatchBoldFace(*symbols);
            if (!symbolsBold || !OpenOne(*symbolsBold, false, SymbolsBold)) OpenOne(*symbols, true, SymbolsBold);
        }
        return true;
    }

private:
    // Touches `out` only on success, so a failed try leaves it free for the next one.
    bool OpenOne(const FontFace& face, bool embolden, OpenFace& out) {
        FT_Face f = nullptr;
        if (FT_New_Face(Library, face.File.c_str(), face.Index, &f) != 0) return false;
        out.Face = f;
        out.Embolden = embolden;
        return true;
    }

    // The designed ascent (OS/2's typographic one): some faces give a much taller line
    // ascent for tall accents, which would push every text down from where it belongs.
    static int AscentPixels(FT_Face face) {
        // Needs SetSize first, as it reads the face's current size. An ascent of 880 in 1000 units
        // at 16 pixels per em is 14.08, rounded up to 15. Without a usable OS/2 value, the line
        // ascent in 1/64 pixels is rounded up instead.
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (!os2 || os2->sTypoAscender <= 0 || face->units_per_EM == 0)
            return static_cast<int>((face->size->metrics.ascender + 63) / 64);
        return static_cast<int>(std::ceil(static_cast<double>(os2->sTypoAscender) * face->size->metrics.y_ppem / face->units_per_EM));
    }

    static bool SetSize(FT_Face face, int sizePoints, int share) {
        // FreeType takes sizes in 1/64 points; 9 points at 96 dpi are 12 pixels.
        if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(sizePoints) * 64, FontDpi, FontDpi) != 0) return false;
        // Narrowed through FreeType's transform: the outline is squeezed before it is rasterised.
        FT_Matrix squeeze{static_cast<FT_Fixed>(std::lround(share * 65536.0 / WholeWidth)), 0, 0, 0x10000};
        FT_Set_Transform(face, &squeeze, nullptr);
        return true;
    }

    // Any failure returns early and leaves the rest of `out` as it came.
    void Render(char32_t codepoint, int sizePoints, bool bold, int share, CachedGlyph& out) override {
        OpenFace& main = bold ? Bold : Regular;
        OpenFace* from = &main;
        FT_UInt index = main.Face ? FT_Get_Char_Index(main.Face, codepoint) : 0;
        OpenFace& symbols = bold ? SymbolsBold : SymbolsRegular;
        // Index 0 is FreeType's answer for a character the face lacks. If the symbols face lacks
        // it too, index 0 of the main face is drawn, its own mark for a missing glyph.
        if (index == 0 && symbols.Face) {
            const FT_UInt other = FT_Get_Char_Index(symbols.Face, codepoint);
            if (other != 0) {
                from = &symbols;
                index = other;
            }
        }
        // The main face is sized even when another draws the glyph, because the ascent below is
        // measured on it.
        if (!from->Face || !main.Face || !SetSize(main.Face, sizePoints, share)) return;
        // The cell's top is the main face's ascent line, whichever face draws the glyph.
        const int ascent = AscentPixels(main.Face);
        FT_Face face = from->Face;
        if (from != &main && !SetSize(face, sizePoints, share)) return;
        // Embedded bitmaps are refused because the squeeze works only on outlines.
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return;
        FT_GlyphSlot slot = face->glyph;
        // Done before the advance is read and the glyph rendered: it thickens the outline and may
        // widen the advance.
        if (from->Embolden) FT_GlyphSlot_Embolden(slot);
        // Rounded from 1/64 pixels to the nearest pixel: 500 gives 8. Set before the ink is looked
        // at, so a space still moves the text on.
        out.G.Advance = static_cast<int>((slot->advance.x + 32) / 64);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
        const FT_Bitmap& b = slot->bitmap;
        const int w = static_cast<int>(b.width), h = static_cast<int>(b.rows);
        // Starts as an inside-out rectangle, so `right` stays below `left` when no pixel has ink.
        int left = w, right = -1, top = h, bottom = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (b.buffer[static_cast<ptrdiff_t>(y) * b.pitch + x]) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < left) return;
        // Keep only the inked rectangle: the cache then holds a few hundred small bitmaps.
        const int iw = right - left + 1, ih = bottom - top + 1;
        out.Coverage.resize(static_cast<size_t>(iw) * ih);
        // Source rows lie `pitch` bytes apart, which can be more than the width; the copy is
        // packed to `iw` bytes a row.
        for (int y = 0; y < ih; ++y)
            std::copy_n(&b.buffer[static_cast<ptrdiff_t>(top + y) * b.pitch + left], iw, &out.Coverage[static_cast<size_t>(y) * iw]);
        out.G.Width = iw;
        out.G.Height = ih;
        // The trimmed columns and rows are added back so the ink stays in place. With an ascent of
        // 15, a bitmap top 11 above the baseline and 1 empty row, the ink starts 15 - 11 + 1 = 5
        // rows down the cell.
        out.G.OffsetX = slot->bitmap_left + left;
        out.G.OffsetY = ascent - slot->bitmap_top + top;
        // Taken after the resize, which may move the buffer; it holds only as long as out.Coverage
        // keeps that buffer.
        out.G.Coverage = out.Coverage.data();
    }

    FT_Library Library = nullptr;
    OpenFace Regular, Bold, SymbolsRegular, SymbolsBold;
};

}  // namespace

const std::vector<std::string>& PreferredFontPatterns() {
    // M PLUS 1 is the narrowest packaged Japanese face with a real bold; the IPA gothic, the
    // next narrowest, also lends it the arrows and full-width punctuation it lacks.
    static const std::vector<std::string> patterns = {"M PLUS 1", "IPAPGothic", "sans-serif:lang=ja"};
    return patterns;
}

// Fontconfig gives its closest font, so the face may be of quite another family than the pattern
// names. Callers judge it by its Japanese and Symbols flags.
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

// Tries the patterns in order and takes the first Japanese face, with no warning. Otherwise the
// first face that matched at all is used, then plain sans-serif, each with a warning; none is
// returned only when even that finds nothing.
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

// Looks for a second face only when this one lacks the symbols, and takes the first preferred
// pattern that has them. `warning` is written only on failure, and the result is never null.
std::unique_ptr<GlyphSource> CreateGlyphSourceFromFace(const FontFace& face, std::string& warning) {
    std::optional<FontFace> symbols;
    if (!face.Symbols) {
        for (const std::string& pattern : PreferredFontPatterns()) {
            std::optional<FontFace> f = MatchFontFace(pattern);
            if (f && f->Symbols) {
                symbols = f;
                break;
            }
        }
    }
    auto glyphs = std::make_unique<FreeTypeGlyphs>();
    std::string error;
    if (!glyphs->Open(face, MatchBoldFace(face), symbols, error)) {
        warning = error + "; texts will not be drawn";
        return std::make_unique<NoGlyphs>();
    }
    return glyphs;
}

bool MeasureFittedText(GlyphSource& glyphs, std::string_view utf8, int sizePoints, bool bold, int x,
                       TextWidths& out) {
    // The source of empty glyphs is not a FittedGlyphs: the answer is then false and `out` stays
    // untouched.
    auto* fitted = dynamic_cast<FittedGlyphs*>(&glyphs);
    if (!fitted) return false;
    // Comes before CurrentShare is read, so that the share is the one for this text at this place.
    fitted->BeginText(utf8, sizePoints, bold, x);
    out.Share = fitted->CurrentShare() / static_cast<double>(FittedGlyphs::WholeWidth);
    out.Natural = fitted->InkWidth(utf8, sizePoints, bold, FittedGlyphs::WholeWidth);
    out.Drawn = fitted->InkWidth(utf8, sizePoints, bold, fitted->CurrentShare());
    out.Room = RoomOfText(utf8, sizePoints, bold, x);
    return true;
}

std::unique_ptr<GlyphSource> CreateGlyphSourceFromPatterns(const std::vector<std::string>& patterns,
                                                           std::string& warning) {
    std::optional<FontFace> face = ChooseUiFontFace(patterns, warning);
    if (!face) return std::make_unique<NoGlyphs>();
    // Kept apart so that a successful open does not lose the warning about the chosen face, while
    // a failed one replaces it.
    std::string openWarning;
    std::unique_ptr<GlyphSource> glyphs = CreateGlyphSourceFromFace(*face, openWarning);
    if (!openWarning.empty()) warning = openWarning;
    return glyphs;
}

std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning) {
    return CreateGlyphSourceFromPatterns(PreferredFontPatterns(), warning);
}
