// The game's only source of randomness; its state lives in GameState.
#pragma once

#include <cstdint>

struct GameState;

void SeedRandom(GameState& g, uint64_t seed);
// Uniform in [0, 1).
double NextRandom(GameState& g);
