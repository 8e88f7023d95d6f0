// Start-up and the screens of the game, run one at a time by RunGame.
#pragma once

#include <cstdint>
#include <optional>

#include "game/form.h"
#include "state/high_score_table.h"

struct GameState;

struct StartOptions {
    std::optional<uint64_t> Seed;  // none: seeded from the clock
    bool Demo = false;             // the computer plays both fighters, endless matches
    bool Online = false;           // a session with another copy: both fighters human, no score file
    // A kept replay played back: the table it started with; no score file is read or written.
    std::optional<HighScoreTable> Scores;
};

// The given seed, or one from the clock.
uint64_t ChooseSeed(const StartOptions& options);
// Start-up in its order; returns the first screen.
Screen StartUp(GameState& g, Form1& w, const StartOptions& options);
// Runs screens until one asks to quit.
void RunGame(GameState& g, Form1& w, Screen first);
Screen RunScreen(GameState& g, Form1& w, Screen s);

// The menu's way back: the wipe, then the title screen.
Screen RunBackToTitle(GameState& g, Form1& w);
