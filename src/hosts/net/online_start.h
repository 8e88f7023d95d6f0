// Playing online sessions to their end: the network, the handshake, the session's game and the
// fresh games after it, from the command line or the window's dialog.
#pragma once

#include <functional>
#include <memory>

#include "game/flow.h"
#include "hosts/net/online_options.h"
#include "hosts/net/session_dialog.h"

struct GameState;
struct Form1;

// Connects, plays the session's game and what follows it to the end. Returns the exit code:
// 0, 1 when no session started, 3 when it broke off (lost connection, desync).
int PlayOnlineGame(GameState& g, Form1& w, const OnlineOptions& o, const StartOptions& start, bool headless);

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
