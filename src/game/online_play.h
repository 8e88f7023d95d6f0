// The game's side of an online session: starting one from the same state on both sides,
// and the part of every wait that trades input with the other side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/flow.h"
#include "online/session.h"

struct GameState;
struct Form1;

struct OnlinePlay {
    Session Link;
    std::string Journal;      // the session as a script, for the diagnosis of a desync
    bool QuitAtEnd = false;   // headless: nothing to go back to once the session is over
    bool Finished = false;
    std::string DumpPrefix;   // desync files DumpPrefix-WAIT.json and .txt in the --out folder;
                              // by default desync-host or desync-join
};

// The fingerprint of this build's rules: the protocol and the state a fixed computer
// against computer run on every layout arrives at.
uint64_t ComputeRulesFingerprint();

// Runs the handshake and the start-up so that both sides hold the same state; the host's
// settings, seed and high-score table win. Returns the first screen, or Quit with `error` set.
Screen StartOnlineGame(GameState& g, Form1& w, OnlinePlay& op, Transport& link, bool isHost,
                       uint8_t inputDelay, const StartOptions& start, const std::function<bool()>& cancelled,
                       uint32_t timeoutMs, std::string& error);

// Replaces w.PendingEvents, the local events of this call, by what the wait dispatches:
// at the first call of a wait both players' events for it (waiting for the other side's
// if needed), then the local pictures and dumps. Ends the session when either side leaves.
void TradeSessionEvents(GameState& g, Form1& w);

// This side leaves: the other side is told, and this one plays on alone.
void EndOnlineSession(GameState& g, Form1& w, ByeReason why);
