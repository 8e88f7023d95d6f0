// Starting an online session from the command line: the network, the handshake, the game.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/flow.h"

struct GameState;
struct Form1;

struct Session;

// What a session starting from the window's dialog shows, and the dialog's way to give up.
struct OnlineStatus {
    std::string Phase;             // "waiting ...", "connecting ...", "connected", or why it failed
    bool Connected = false;
    const Session* Live = nullptr;  // while the session plays: its round trip and input delay
    bool Cancel = false;           // set by the dialog: the handshake gives up at its next look
    std::function<void()> Refresh;  // called while the handshake waits, to keep the window drawn
};

struct OnlineOptions {
    bool Wanted = false;
    bool Host = false;
    uint16_t Port = 0;       // the host's: 0 takes any free port
    std::string Address;     // the joiner's: the host's name or address
    uint8_t InputDelay = 2;  // the host's; the joiner plays with it
    OnlineStatus* Status = nullptr;  // the window's dialog, when it started the session
};

// Parses "HOST:PORT".
bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error);

// Connects, plays the session's game and what follows it to the end. Returns the exit code:
// 0, 1 when no session started, 3 when it broke off (lost connection, desync).
int PlayOnlineGame(GameState& g, Form1& w, const OnlineOptions& o, const StartOptions& start, bool headless);
