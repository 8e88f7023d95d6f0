// Starting an online session from the command line: the network, the handshake, the game.
#pragma once

#include <cstdint>
#include <string>

#include "game/flow.h"

struct GameState;
struct Form1;

struct OnlineOptions {
    bool Wanted = false;
    bool Host = false;
    uint16_t Port = 0;       // the host's: 0 takes any free port
    std::string Address;     // the joiner's: the host's name or address
    uint8_t InputDelay = 2;  // the host's; the joiner plays with it
};

// Parses "HOST:PORT".
bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error);

// Connects, plays the session's game and what follows it to the end. Returns the exit code:
// 0, 1 when no session started, 3 when it broke off (lost connection, desync).
int PlayOnlineGame(GameState& g, Form1& w, const OnlineOptions& o, const StartOptions& start, bool headless);
