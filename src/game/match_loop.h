// The match as a screen: its frames one per wait, the pause, and the round end after it.
#pragma once

#include <cstdint>

struct GameState;
struct Form1;
enum class Screen : uint8_t;

// One match, its round end and what follows it.
Screen RunMatch(GameState& g, Form1& w);
