// Frame pacing and the window's events, handled only inside the waits.
#pragma once

#include <cstdint>

#include "game/form.h"
#include "game/platform/platform.h"
#include "screens/transitions.h"
#include "state/frame_length.h"

struct GameState;

// The round-score animation's frames are a millisecond shorter than the others.
constexpr int16_t RoundScoreFrameMilliseconds = 16;

// Returns once `ms` milliseconds have passed since LastTick, handling pending events
// meanwhile (at least once), then stores a fresh clock reading in LastTick. The way
// back to the title ends the wait at once, so that even a long pause gives way.
void WaitFrame(GameState& g, Form1& w, int16_t ms);

// Runs the handlers of everything pending: keys, menu clicks, the close request,
// and a script's events for the current wait.
void HandlePendingEvents(GameState& g, Form1& w);

// The menu's check marks show DrawSettings, which alone keeps the drawing switches.
void ShowDrawSettings(const GameState& g, MenuState& menu);

// The menu item handlers.
void HandleMenuClick(GameState& g, Form1& w, MenuItem item);
void RequestQuit(GameState& g, Form1& w);

// With a window every frame is drawn at once. With none, a loop whose every frame covers the
// one before whole leaves its frame pending instead: it is drawn only when something needs it
// (ComposePendingFrame: a shot, a transition building on it, the loop's end), or replaced by
// the loop's next frame unseen.
void DrawLoopFrame(const GameState& g, Form1& w, FrameDrawing draw);
void ComposePendingFrame(Form1& w);
// Composes the pending frame when the loop that left it returns, whichever way it returns.
struct ComposeOnReturn {
    Form1& W;
    ~ComposeOnReturn() { ComposePendingFrame(W); }
};
// True when the host shows the pictures, or when a script event of the next wait may look at
// them (a shot) or end the running loop (a pause, the menu, the close request).
bool NextWaitMayLook(const Form1& w);

// Steps a transition moves each frame: the usual tile wipe, the title's wipe to the chosen
// item, a page turn of the setup screen, and the banner, whose iris closes from its far end.
constexpr int16_t WipeStep = 5;
constexpr int16_t ChosenModeWipeStep = 6;
constexpr int16_t PageTurnStep = 10;
constexpr int16_t BannerStep = -1;

// Plays a whole transition, one frame per wait; true when the caller must stop (quit, or
// back to the title). A step size of 0 plays no frames.
bool PlayTransition(GameState& g, Form1& w, BannerKind kind, int16_t stepSize);
bool PlayTransition(GameState& g, Form1& w, WipeKind kind, int16_t stepSize);

// The key query of the game: non-zero when down now or pressed since its last query.
int16_t QueryKey(Form1& w, uint8_t vk);
