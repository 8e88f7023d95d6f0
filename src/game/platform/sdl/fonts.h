// Glyphs from the system's Japanese-capable UI font, found through fontconfig.
#pragma once

#include <memory>
#include <string>

#include "game/platform/surface.h"

// Never fails: without a suitable font it falls back and says so in `warning`.
std::unique_ptr<GlyphSource> CreateSystemGlyphSource(std::string& warning);
