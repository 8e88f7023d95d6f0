// The fighter pass: Action into motion, the stage pass, falls and entries.
#pragma once

struct GameState;
struct MatchLocals;

void RunFighterPass(GameState& g, MatchLocals& m, int p);
// The bearing of a motion (vx, vy) in whole degrees, as the pass stores it after the stage pass.
float BearingOfMotion(float vx, float vy);
