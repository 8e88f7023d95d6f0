// The computer opponent's decision for one frame.
#pragma once

struct GameState;
struct MatchLocals;

void DecideComAction(GameState& g, MatchLocals& m, int p);
