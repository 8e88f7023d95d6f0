// The game's only source of randomness; its state lives in GameState.
#pragma once

#include <cstdint>

struct GameState;

void SeedRandom(GameState& g, uint64_t seed);
// Uniform in [0, 1).
double NextRandom(GameState& g);
// A whole number from 0 to n - 1.
uint8_t RandomWhole(GameState& g, int n);
// The same draw on the generator's state alone, for the parts that get only the generator.
double NextRandom(uint64_t& randomState);
