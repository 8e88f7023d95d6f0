// The high-score table written back from the running game.
#pragma once

struct GameState;
struct Form1;

// Saves the high scores to the window's score file; a failure is told once, and the game goes on.
void SaveScores(GameState& g, Form1& w);
