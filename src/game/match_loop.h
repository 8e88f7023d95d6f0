// The match as a screen: its frames one per wait, the pause, and the round end after it.
#pragma once

#include <cstdint>

#include "physics/match_locals.h"

struct GameState;
struct Form1;
enum class Screen : uint8_t;

// One match, its round end and what follows it.
Screen RunMatch(GameState& g, Form1& w);
// The same from a frame of a match under way, its locals as they were (a replay's snapshot).
Screen ResumeMatch(GameState& g, Form1& w, MatchLocals m);
