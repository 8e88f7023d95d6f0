// Glyphs from the system's Japanese-capable UI font, found through fontconfig.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/platform/surface.h"

// Never fails: without a suitable font it falls back and says so in `warning`.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning);

// One face as fontconfig found it.
struct FontFace {
    std::string File;
    int Index = 0;
    std::string Family;
    bool Japanese = false;  // has the kana and kanji the game prints
    bool Symbols = false;   // has its arrows and full-width punctuation too
};

// Patterns in order of preference, the first Japanese-capable match wins; glyphs it lacks
// come from the first match that has the arrows and full-width punctuation.
const std::vector<std::string>& PreferredFontPatterns();
// FcFontMatch of a fontconfig pattern such as "IPAPGothic" or "sans-serif:lang=ja".
std::optional<FontFace> MatchFontFace(const std::string& pattern);
// The face the game prints with (also the menu bar's): the first Japanese-capable match
// of `patterns`, else whatever the first pattern matches; empty when there is no font.
std::optional<FontFace> ChooseUiFontFace(const std::vector<std::string>& patterns, std::string& warning);
// Glyphs of one face (its bold face found through fontconfig, else emboldened), each text
// narrowed where it would overflow its room; a face FreeType cannot read gives a source
// that draws nothing, and says so in `warning`.
std::unique_ptr<GlyphSource> CreateGlyphSourceFromFace(const FontFace& face, std::string& warning);
// CreateSystemGlyphSource with other preferences, so the fallbacks can be exercised.
std::unique_ptr<GlyphSource> CreateGlyphSourceFromPatterns(const std::vector<std::string>& patterns,
                                                           std::string& warning);

// A text as the system source draws it at x: its ink's natural width, the width drawn
// (narrowed to fit), its room, and the share of the natural width it is drawn at.
struct TextWidths {
    int Natural = 0;
    int Drawn = 0;
    int Room = 0;
    double Share = 1;
};
// False for a source that does not fit texts (one that draws nothing).
bool MeasureFittedText(GlyphSource& glyphs, std::string_view utf8, int sizePoints, bool bold, int x,
                       TextWidths& out);
