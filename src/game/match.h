// The frame of a match, split so that benchmarks and replays can step it headless.
#pragma once

#include <cstdint>

struct GameState;
struct Form1;

// Flags the fighter pass keeps for one match outside GameState.
struct MatchLocals {
    uint8_t DashStarted = 0;
    uint8_t JumpRequest[2] = {0, 0};  // written by the stage pass, read by the computer next frame
    uint8_t WallStruck = 0;
    float Drift = 0;                  // the look-ahead's predicted horizontal travel
};

// Match set-up steps 1 to 4: clock, stage table, 5 Stocks' random choices, BuildStage.
void SetUpMatch(GameState& g);
// Frame step 2: the opening countdown and the match clock.
void CountDownMatchClock(GameState& g);
// Frame step 3: the six fighter keys into the human fighters' Action.
void ReadFighterKeys(GameState& g, Form1& w);
// Frame steps 4 and 5: both fighter passes and the fighter collision.
void SimulateMatchFrame(GameState& g, MatchLocals& m);
// The rings age in the frames that draw them: after the "Ready..." phase, with their setting on.
void AgeDrawnEffects(GameState& g);
// Frame step 8: true while both fighters have stocks and the clock runs.
bool MatchGoesOn(const GameState& g);
