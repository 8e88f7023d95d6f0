// The Single Game setup screen's picture, either page.
#pragma once

#include <cstdint>

struct GameState;
struct Pictures;

void DrawSingleGameSetup(const GameState& g, Pictures& pics, uint8_t page, uint8_t keepOnLogo);
