// The end of a match: the result, the points animation, and where the game goes next.
#pragma once

#include "game/form.h"

struct GameState;

// Runs right after the frame loop of a match; returns the next screen.
Screen RunRoundEnd(GameState& g, Form1& w);
void AnimateRoundScores(GameState& g, Form1& w);
