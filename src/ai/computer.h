// The computer opponent's decision for one frame.
#pragma once

#include <cstdint>

// ComMode values. 5 to 9 are a queue of taps: an odd mode presses left, an even one right,
// and each tap takes TapQueueStep off the mode until the last.
constexpr uint8_t ModeFree = 0;
constexpr uint8_t ModeAirBrake = 1;
constexpr uint8_t ModeJumpToEdge = 2;
constexpr uint8_t ModeSteer = 3;
constexpr uint8_t ModeTapLeft = 5;
constexpr uint8_t ModeTapRight = 6;
constexpr uint8_t ModeTwoTapsLeft = 7;
constexpr uint8_t ModeTwoTapsRight = 8;
constexpr uint8_t LastTapMode = 9;
constexpr uint8_t ModeBackAway = 10;
constexpr uint8_t TapQueueStep = 2;

// Free to choose a fresh action: free, or backing away, which is chosen afresh every frame.
inline bool IsFreeMode(uint8_t mode) { return mode % ModeBackAway == ModeFree; }

struct GameState;
struct MatchLocals;

void DecideComAction(GameState& g, MatchLocals& m, int p);
