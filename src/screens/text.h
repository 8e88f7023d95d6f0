// Every text of the game goes through one of these three.
#pragma once

#include <cstdint>
#include <string_view>

#include "game/platform/surface.h"

struct Pictures;

// x and y may be computed: they are rounded to whole pixels, halves to even.
void PrintOnBack(Pictures& pics, std::string_view text, double x, double y, Colour colour, uint8_t size);
void PrintOnMain(Pictures& pics, std::string_view text, double x, double y, Colour colour, uint8_t size);
void PrintOnLogo(Pictures& pics, std::string_view text, double x, double y, Colour colour, int16_t size);
