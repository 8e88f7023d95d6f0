// Glyphs from the system's Japanese-capable UI font, found through fontconfig.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/platform/surface.h"

// Never fails: without a suitable font it falls back and says so in `warning`.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning);

// One face as fontconfig found it.
struct FontFace {
    std::string File;
    int Index = 0;
    std::string Family;
    bool Japanese = false;  // has the kana, kanji and arrows the game prints
};

// Patterns in order of preference, the first Japanese-capable match wins; the system
// source asks for the proportional IPA gothic first, then any Japanese sans-serif.
const std::vector<std::string>& PreferredFontPatterns();
// FcFontMatch of a fontconfig pattern such as "IPAPGothic" or "sans-serif:lang=ja".
std::optional<FontFace> MatchFontFace(const std::string& pattern);
// The face the game prints with (also the menu bar's): the first Japanese-capable match
// of `patterns`, else whatever the first pattern matches; empty when there is no font.
std::optional<FontFace> ChooseUiFontFace(const std::vector<std::string>& patterns, std::string& warning);
// Glyphs of one face (its bold face found through fontconfig, else emboldened); a face
// SDL_ttf cannot read gives a source that draws nothing, and says so in `warning`.
std::unique_ptr<GlyphSource> CreateGlyphSourceFromFace(const FontFace& face, std::string& warning);
// CreateSystemGlyphSource with other preferences, so the fallbacks can be exercised.
std::unique_ptr<GlyphSource> CreateGlyphSourceFromPatterns(const std::vector<std::string>& patterns,
                                                           std::string& warning);
