// The end of a match: the result, the points animation, and where the game goes next.
#pragma once

#include <cstdint>

#include "game/form.h"

struct GameState;
struct PlayerRecord;

enum class MatchResult : uint8_t { Player1Wins, Player2Wins, Draw };

// Runs right after the frame loop of a match; returns the next screen.
Screen RunRoundEnd(GameState& g, Form1& w);
// Both fighters' points slide in from above; false when the player went back to the title.
bool AnimateRoundScores(GameState& g, Form1& w);

// Out of the match: no stock left, or falling below the field with the last one.
bool FighterIsOut(const PlayerRecord& p);
// The result of the match that has just ended, overtime rule included; changes nothing.
MatchResult DecideMatchResult(const GameState& g);
// A draw: remembers the mode being played (and a Single Game's layout and pattern,
// which the overtime borrows), then marks the overtime with GameMode 10.
void BeginOvertime(GameState& g);
// The end of an overtime match: GameMode gets the remembered mode back (0 if none).
// Returns true when the mode was given back.
bool EndOvertime(GameState& g);
// The high-score category of the game just finished (0..2 "5 Stages" by the computer's
// strength, 3 "5 Stocks"), or -1 for a game that is not ranked.
int ScoreCategory(const GameState& g);
