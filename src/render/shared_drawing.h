// What the pieces of a match frame share: the wrap copies and the fighters' shades.
#pragma once

#include "game/platform/surface.h"
#include "physics/field.h"

// The three wrap copies in the order x, x - 316, x + 316.
constexpr double CopiesFromHere[3] = {0, -WrapPeriod, WrapPeriod};
// The order impact rings and floor impacts use: x - 316, x, x + 316.
constexpr double CopiesFromLeft[3] = {-WrapPeriod, 0, WrapPeriod};

// Fighter 0 keeps blue high and fighter 1 red; the low channel pairs with the other side.
inline Colour FighterShade(int p, double low, double green, double high) {
    return p == 0 ? RGB(low, green, high) : RGB(high, green, low);
}
