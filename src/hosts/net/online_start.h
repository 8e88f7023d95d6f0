// Starting an online session from the command line: the network, the handshake, the game.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/flow.h"

struct GameState;
struct Form1;

struct Session;

// What a session in a window shows in its dialog, and the dialog's way to give up.
struct OnlineStatus {
    std::string Phase;             // "waiting ...", "connecting ...", "connected", or why it failed
    bool Connected = false;
    const Session* Live = nullptr;  // while the session plays: its round trip and input delay
    bool Cancel = false;           // set by the dialog: the handshake gives up at its next look
    // It did not start, or the other side ended it: Phase says why, for the dialog to show.
    bool Failed = false;
    bool Quit = false;             // the player quit the game meanwhile: nothing more starts
    std::function<void()> Refresh;  // called while the handshake waits, to keep the window drawn
};

struct OnlineOptions {
    bool Wanted = false;
    bool Host = false;
    uint16_t Port = 0;       // the host's: 0 takes any free port
    std::string Address;     // the joiner's: the host's name or address
    uint8_t InputDelay = 2;  // the host's; the joiner plays with it
    OnlineStatus* Status = nullptr;  // the window's dialog, which follows the session
};

// Parses "HOST:PORT".
bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error);

// Connects, plays the session's game and what follows it to the end. Returns the exit code:
// 0, 1 when no session started, 3 when it broke off (lost connection, desync).
int PlayOnlineGame(GameState& g, Form1& w, const OnlineOptions& o, const StartOptions& start, bool headless);

// What starts sessions at the player's request and shows how they go: the window's dialog.
struct SessionDialog {
    // The dialog's Start: the session it asks for, once (the game was asked to make way).
    virtual bool TakeOnlineRequest(OnlineOptions& asked) = 0;
    // The dialog follows `status` while a session starts and the caption while it plays;
    // nullptr when it is over. With `failed`, the dialog stays open with the reason.
    virtual void FollowOnlineSession(OnlineStatus* status, bool failed) = 0;
    // Offline an open menu holds the game; during a session it must not.
    virtual void HoldGameWithMenus(bool hold) = 0;
    // The player closed the window: nothing more is started.
    virtual bool CloseRequested() const = 0;

protected:
    ~SessionDialog() = default;
};

// Plays each session the dialog asks for in a fresh game from `setUp` (which replaces `g`
// and `w`); after each, whichever way it ended, a fresh game runs at the title until the
// player quits or asks for the next. False when an output asked for was not written.
bool PlayDialogSessions(SessionDialog& dialog, std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w,
                        const std::function<void()>& setUp);

// A session the command line asked for, in a window: it ends as one from the dialog does, at a
// fresh game's title (from `setUp`) with the player's own settings and high scores, where the
// dialog starts the next sessions. `g` and `w` hold the game the command line set up. Returns
// the session's exit code, as PlayOnlineGame does; `written` is false when an output asked for
// was not written.
int PlayWindowSessions(SessionDialog& dialog, const OnlineOptions& first, const StartOptions& start,
                       std::unique_ptr<GameState>& g, std::unique_ptr<Form1>& w, const std::function<void()>& setUp,
                       bool& written);
