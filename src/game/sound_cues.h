// What the game can be heard doing, read from the state between two waits. Reading only:
// the course of the game is the same whether anyone listens or not.
#pragma once

#include <cstdint>
#include <vector>

#include "game/platform/platform.h"
#include "game/screen.h"

struct GameState;

// The little the listener remembers of the state it heard last.
struct SoundWatch {
    bool Primed = false;
    Screen Running = Screen::StartUp;
    uint8_t StartCountdown = 0;
    int16_t FramesLeft = 0;
    uint8_t Stocks[2] = {};
    int16_t SpawnTimer[2] = {};
    int16_t DashTimer[2] = {};
    uint8_t PointsDeltaTimer[2] = {};
    uint8_t Ground[2] = {};
    uint8_t WallFlash[2] = {};
    // What the title and setup screens' cursors move.
    uint8_t GameMode = 0, StageLayout = 0, PlayMode = 0, StockSetting = 0, ComPattern = 0, ComStrength = 0;
    int16_t TimeLimit = 0;
};

// Adds to `out` the cues of what changed since `watch` was last updated, then updates it.
// `screen` is the one the host has running.
void ListenToGame(const GameState& g, Screen screen, SoundWatch& watch, std::vector<SoundCue>& out);
