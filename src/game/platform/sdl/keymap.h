// Which physical keys the game's virtual-key codes stand for.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

// The game's virtual-key code of a key, or 0 for a key the game does not read.
// Shift and Enter are either key; 226 (player 2's right key) is the JIS key right of
// the slash, the ISO key left of Z, or, on US keyboards that have neither, apostrophe.
uint8_t VirtualKeyOf(SDL_Scancode scancode);
