// What the waits and the match loop ask of an online session while one lasts. The session
// fills it in when it starts (StartOnlineGame), so the waiting code needs nothing of it but this.
#pragma once

#include <string>

#include "online/packets.h"

struct Form1;
struct GameState;
struct MatchLocals;

struct OnlineHook {
    // Replaces the wait's local events by what the session dispatches for it.
    void (*TradeEvents)(GameState& g, Form1& w) = nullptr;
    // Before each match frame: a snapshot, or a rewind.
    void (*PrepareFrame)(GameState& g, Form1& w, MatchLocals& m) = nullptr;
    // Before a match frame's pause or round end; false when the match has gone back.
    bool (*ConfirmFrame)(GameState& g, Form1& w, MatchLocals& m) = nullptr;
    // After a match frame's wait: true when the frame is not to be stepped, the match going back first.
    bool (*FrameDoomed)(const Form1& w) = nullptr;
    // A state file of the session.
    bool (*WriteStateJson)(const GameState& g, const Form1& w, const std::string& relative, std::string& why) = nullptr;
    // This side leaves the session.
    void (*Leave)(GameState& g, Form1& w, ByeReason why) = nullptr;
};
