// A match: its set-up, and its frame as a step that needs no host, so that benchmarks,
// replays and rollback can step, save and restore it headless.
//
// One frame, as the match loop runs it:
//     FighterKeys keys = ReadFighterKeys(w.Keys);   // every key queried, every frame
//     StepMatchFrame(g, m, keys);
//     DrawMatchFrame(g, pics);                       // a view: changes nothing in g
// A rollback saves a MatchSnapshot before a frame, restores it when a late input arrives, and
// steps again; the same snapshot and the same keys give the same bytes.
#pragma once

#include <cstdint>

#include "state/game_state.h"
#include "game/platform/platform.h"
#include "physics/match_locals.h"

// The six fighter keys of one frame: bits 0 to 2 are player 1's left, right and third key,
// bits 3 to 5 player 2's.
struct FighterKeys {
    uint8_t Bits = 0;
};
constexpr uint8_t FighterLeft = 1;
constexpr uint8_t FighterRight = 2;
constexpr uint8_t FighterThird = 4;
// Fighter p's three keys as FighterLeft, FighterRight and FighterThird bits.
inline uint8_t KeysOfFighter(FighterKeys k, int p) { return static_cast<uint8_t>((k.Bits >> (3 * p)) & 7); }
inline FighterKeys WithFighterKeys(FighterKeys k, int p, uint8_t bits) {
    const int shift = 3 * p;
    return {static_cast<uint8_t>((k.Bits & ~(7 << shift)) | ((bits & 7) << shift))};
}

// Everything the next match frame depends on. Plain values: copying one is a snapshot.
struct MatchSnapshot {
    GameState State;
    MatchLocals Locals;
    Keyboard Keys;  // the went-down latches decide the next frame's pause and fighter keys
};

// The clock, the stage table, 5 Stocks' random choices and BuildStage.
void SetUpMatch(GameState& g);

// Queries the six fighter keys (each query clears its latch), whoever drives the fighters.
FighterKeys ReadFighterKeys(Keyboard& keys);

// Everything one match frame changes in the state, in the frame's order: the opening countdown
// and the clock, the keys into the human fighters' Action, both fighter passes with the
// computer's decisions, the fighter collision, and the ageing of the rings.
void StepMatchFrame(GameState& g, MatchLocals& m, FighterKeys keys);

// The pieces of StepMatchFrame, in its order.
void CountDownMatchClock(GameState& g);
void ApplyFighterKeys(GameState& g, FighterKeys keys);
// Both fighter passes and the fighter collision.
void SimulateMatchFrame(GameState& g, MatchLocals& m);
// One fighter pass: timers, the computer's decision for a computer-driven fighter, motion.
void RunFighterPass(GameState& g, MatchLocals& m, int p);
// The rings age in the frames that draw them: after the "Ready..." phase, with their setting on.
void AgeDrawnEffects(GameState& g);

// True while both fighters have stocks and the clock runs.
bool MatchGoesOn(const GameState& g);

void SaveMatchSnapshot(MatchSnapshot& s, const GameState& g, const MatchLocals& m, const Keyboard& keys);
// The host's clock reading stays as it is: it is no part of the match.
void RestoreMatchSnapshot(const MatchSnapshot& s, GameState& g, MatchLocals& m, Keyboard& keys);
