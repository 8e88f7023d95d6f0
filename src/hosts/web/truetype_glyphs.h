// Glyphs rasterised with stb_truetype from the font files the desktop prints with: the
// browser has no FreeType, so the page draws its texts with this, placed and narrowed as the
// desktop places and narrows them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/platform/surface.h"

// The bytes of the faces: the game's face, its bold, and the face that lends the glyphs
// the game's face lacks (arrows, full-width punctuation), emboldened for bold texts.
struct FontFiles {
    std::vector<uint8_t> Regular;
    std::vector<uint8_t> Bold;
    std::vector<uint8_t> Symbols;
};

// Never fails: without a usable regular face the source draws nothing, and says so in
// `warning`; a missing bold face is the regular one emboldened. Sizes are points at 96 dpi.
std::unique_ptr<GlyphSource> CreateTrueTypeGlyphSource(FontFiles files, std::string& warning);
