// How a fighter meets the stage: moving walls, landing, wall sides and ends, the look-ahead.
#pragma once

#include <cstdint>

struct GameState;
struct MatchLocals;

void RunStagePass(GameState& g, MatchLocals& m, int p);
// Fall-out below the field, or the entry at the start signal.
void RunFallOutTest(GameState& g, int p);
// The look-ahead for floor s, run inside the stage pass.
void LookAheadOnFloor(GameState& g, MatchLocals& m, int p, uint8_t s);
// The same, sharing one walked free fall between the floors of a pass.
class FallPath;
void LookAheadOnFloor(GameState& g, MatchLocals& m, int p, uint8_t s, FallPath& fall);
