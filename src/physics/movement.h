// The fighter pass: its timers, Action into motion, the stage pass, falls and entries.
#pragma once

struct GameState;
struct MatchLocals;

// The pass in two halves, the computer's decision between them (a human's keys are in Action
// already): first the trail and the timers, then Action into motion, the stage pass, the fall-out.
void RunFighterTimers(GameState& g, MatchLocals& m, int p);
void RunFighterMotion(GameState& g, MatchLocals& m, int p);
// The bearing of a motion (vx, vy) in whole degrees, as the pass stores it after the stage pass.
float BearingOfMotion(float vx, float vy);
