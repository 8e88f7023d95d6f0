#include "state/random.h"

#include <cmath>

#include "state/game_state.h"

// splitmix64: small, fast, and its whole state is one number in GameState.
void SeedRandom(GameState& g, uint64_t seed) { g.RandomState = seed; }

double NextRandom(GameState& g) { return NextRandom(g.RandomState); }

uint8_t RandomWhole(GameState& g, int n) { return static_cast<uint8_t>(std::floor(NextRandom(g) * n)); }

double NextRandom(uint64_t& randomState) {
    uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}
