// The game's side of an online session: starting one from the same state on both sides,
// the part of every wait that trades input with the other side, and rollback in matches.
//
// Outside matches both sides run every wait in lockstep: a wait starts once both players'
// input for it is known. Inside a match a frame runs at once with the other side's input
// predicted (its keys stay as they were); a snapshot is kept of every predicted frame, and
// when the real input turns out otherwise the match goes back to that frame and runs again
// to the present without drawing:
//     for (;;) {
//         PrepareOnlineFrame(g, w, m);     // a snapshot, or a rewind
//         WaitFrame(g, w, FrameMilliseconds);  // TradeSessionEvents gives this frame's events
//         ... step; draw unless w.Host.Replaying ...
//         if (leaving && !ConfirmOnlineFrame(g, w, m)) continue;  // pauses and round ends
//     }
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/flow.h"
#include "game/match.h"
#include "game/screen.h"
#include "online/session.h"

struct GameState;
struct Form1;
struct ScriptRecorder;

constexpr uint32_t MaxPredictedFrames = 8;

// Everything a match frame started from, kept while the other side's input for it is unknown.
struct PredictedFrame {
    uint32_t Wait = 0;
    bool Predicted = false;  // run without the other side's input
    MatchSnapshot Match;
    MenuState Menu;          // the drawing switches are input too
};

// A wait's state as hashed, with what its dump shows beside the state: kept until the other
// side's hashes confirm it, for the desync files.
struct HashedState {
    std::vector<uint8_t> Bytes;  // EncodeGameState
    Screen Running = Screen::StartUp;
    bool GotitleEnabled = false;
};

struct RollbackStats {
    uint64_t Rollbacks = 0;
    uint64_t PredictedFrames = 0;
    uint64_t MatchFrames = 0;      // match frames run for the first time
    std::vector<uint16_t> Depths;  // frames run again, by rollback
    uint64_t LongestReplayUs = 0;  // the longest re-simulation, wall clock
    uint64_t WindowStalls = 0;     // frames that waited because 8 were predicted already
    uint64_t TimeSyncWaits = 0;    // frames this side waited for the other to catch up
    uint64_t PredictedStops = 0;   // pauses and match ends on a frame run without the other's input
};

struct OnlinePlay {
    Session Link;
    std::string Journal;      // the session as a script, for the diagnosis of a desync
    bool QuitAtEnd = false;   // headless: nothing to go back to once the session is over
    // In a window: the session's game ends with the session, however it ends, and the window
    // starts a fresh one at the title.
    bool GameEndsWithSession = false;
    bool PlayerQuit = false;  // this side's player quit the game, not only the session
    bool Finished = false;
    uint32_t FinishedAt = 0;  // the wait the session ended in
    std::string DumpPrefix;   // desync files DumpPrefix-WAIT.json and .txt in the --out folder;
                              // by default desync-host or desync-join
    ScriptRecorder* Recorder = nullptr;  // takes each wait once both sides' input is known

    bool InMatch = false;
    uint32_t Dispatched = 0;  // the wait whose events were given last
    uint32_t Reached = 0;     // the furthest wait run so far
    uint32_t Recorded = 0;    // waits up to this one are in the recording and the journal
    std::deque<PredictedFrame> Frames;
    std::map<uint32_t, HashedState> States;  // by wait, those the other side has not confirmed
    bool Doomed = false;      // the frame of this wait follows a misprediction: it goes back first
    std::vector<std::pair<uint32_t, std::string>> Dumps;  // state files asked for, by wait
    std::vector<InputEvent> Held;  // this side's own events that came while it waited
    uint64_t ReplayStartUs = 0;
    uint32_t NextTimeCheck = 0;
    RollbackStats Rollback;
};

// The fingerprint of this build's rules: the protocol and the state a fixed computer
// against computer run on every layout arrives at.
uint64_t ComputeRulesFingerprint();

// Runs the handshake and the start-up so that both sides hold the same state; the host's
// settings, seed and high-score table win. Returns the first screen, or Quit with `error` set.
Screen StartOnlineGame(GameState& g, Form1& w, OnlinePlay& op, Transport& link, bool isHost,
                       uint8_t inputDelay, const StartOptions& start, const std::function<bool()>& cancelled,
                       uint32_t timeoutMs, std::string& error);

// Replaces w.Host.PendingEvents, the local events of this call, by what the wait dispatches:
// at the first call of a wait both players' events for it (in a match the other side's only
// when known), then the local pictures. Ends the session when either side leaves.
void TradeSessionEvents(GameState& g, Form1& w);

// Before each match frame: goes back to the first frame the other side's input shows was
// mispredicted, or keeps a snapshot of the frame about to run.
void PrepareOnlineFrame(GameState& g, Form1& w, MatchLocals& m);
// Before a match frame's pause or round end: waits for the other side's input for it. False
// when an earlier frame was mispredicted: the match has gone back and runs again.
bool ConfirmOnlineFrame(GameState& g, Form1& w, MatchLocals& m);
// After a match frame's wait: true when an earlier frame turned out mispredicted, so this one
// is not stepped; the next PrepareOnlineFrame goes back.
bool OnlineFrameDoomed(const Form1& w);

// A state file of a session: without the clock reading, which each side has its own of.
bool WriteSessionStateJson(const GameState& g, const Form1& w, const std::string& relative, std::string& why);

// This side leaves: the other side is told, and this one plays on alone (unless its game
// ends with the session).
void EndOnlineSession(GameState& g, Form1& w, ByeReason why);
