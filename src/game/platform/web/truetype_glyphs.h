// Glyphs rasterised from the bytes of one TrueType file with stb_truetype: the browser
// has no FreeType, so the page draws its texts with this, placed as the desktop places them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/platform/surface.h"

// Never fails: bytes that are no usable font give a source that draws nothing, and say
// so in `warning`. Sizes are points at 96 dpi; bold is the regular face emboldened.
std::unique_ptr<GlyphSource> CreateTrueTypeGlyphSource(std::vector<uint8_t> fontBytes, std::string& warning);
