// GameState as plain bytes, field by field in a fixed order: what one side of a session
// sends the other at its start, and what the state hashes of desync checks are taken over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GameState;

// Every field the game's course depends on; the clock reading LastTick is left out.
std::vector<uint8_t> EncodeGameState(const GameState& g);
// False (and `g` unchanged) unless `bytes` is exactly one encoding.
bool DecodeGameState(const uint8_t* bytes, size_t size, GameState& g);
// FNV-1a over the encoding.
uint64_t HashGameState(const GameState& g);
uint64_t HashBytes(const uint8_t* bytes, size_t size, uint64_t seed = 14695981039346656037ull);
