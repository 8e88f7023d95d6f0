// Grey text over a plain grey, composed one byte a pixel: a blend works on each channel
// alike, so where every colour is a grey RGB(l, l, l) one channel tells the whole pixel,
// and sixteen pixels blend in the steps four took in colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/platform/surface.h"

// A picture's grey levels; rows run on past the picture so that sixteen levels from any
// pixel of a row can be read and written together.
struct GreyPicture {
    static constexpr int Stride = SurfaceWidth + 16;
    std::array<uint8_t, Stride * SurfaceHeight> Levels{};
};

// RGB(l, l, l) with no fourth byte.
inline bool IsGrey(Colour c) { return (c >> 24) == 0 && ((c >> 8) & 0xFF) == (c & 0xFF) && (c >> 16) == (c & 0xFF); }

// Rows first..last (clipped to the picture) set to one level.
void FillGreyRows(GreyPicture& p, uint8_t level, int first, int last);
// PrintTextInRows onto the levels instead of the surface's pixels: the text, place, size,
// font and colour (a grey) are the surface's, and its pen moves on just the same.
void PrintGreyInRows(Surface& s, GreyPicture& p, std::string_view utf8, int first, int last);
// On rows first..last: dst := (dst | mask) & picture, the levels taken as greys; without a
// mask, dst &= picture. With `keep`, the picture is also written there as colours.
void OrThenAndGreyRows(Surface& dst, const GreyPicture* mask, const GreyPicture& picture, Surface* keep, int first,
                       int last);
// AndRowsWithColour, each row first read whole for bits the colour lacks: the overlays AND
// most of the picture with white, where a pixel seldom has a bit to lose.
void AndWholeRowsWithColour(Surface& dst, Colour colour, int first, int last);
