// The fighter pass: Action into motion, the stage pass, falls and entries.
#pragma once

struct GameState;
struct MatchLocals;

void RunFighterPass(GameState& g, MatchLocals& m, int p);
