// The window the game runs in: its three pictures, its key latches, and the host session
// behind it. Drawing gets the pictures only; the waiting and start-up code get the host.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "state/game_state.h"
#include "game/platform/platform.h"
#include "game/platform/surface.h"
#include "game/screen.h"
#include "game/sound_cues.h"
#include "scores/high_scores.h"
#include "state/pictures.h"

struct OnlineHook;
struct OnlinePlay;
struct Synctest;
struct Script;
struct ScriptRecorder;
struct Theatre;

// Counters of the computer-against-computer demo.
struct DemoStats {
    uint64_t Frames = 0;
    uint64_t FrameLimit = 0;  // 0: endless
    uint64_t Matches = 0;
    uint64_t Falls[2] = {0, 0};
    int64_t Points[2] = {0, 0};
};

// A frame of a loop that redraws every wait, drawn from the state as it was then.
using FrameDrawing = std::function<void(const GameState&, Pictures&)>;

// What the host around the game keeps: nothing in it decides the course of a match.
struct HostSession {
    Platform* Os = nullptr;
    MenuState Menu;
    const Script* Playback = nullptr;  // events to replay, by wait number
    size_t PlaybackNext = 0;
    ScriptRecorder* Recorder = nullptr;
    DemoStats* Demo = nullptr;
    OnlinePlay* Online = nullptr;   // the session with another player's copy, while it lasts
    const OnlineHook* OnlineCalls = nullptr;  // what the waits call of it, set with Online
    Synctest* SyncCheck = nullptr;  // --synctest: every match frame also run again from a few back
    Theatre* Viewing = nullptr;     // the replay theatre runs this game to show its waits

    uint32_t WaitCount = 0;         // waits made so far; scripts number them from 1
    uint32_t WaitLimit = 0;         // --frames with a script: the run ends after that wait (0: none)
    Screen Running = Screen::StartUp;
    uint32_t MatchesEnded = 0;      // for a kept replay's account of its game
    bool GotitleRequested = false;  // the running screen must give way to the title
    bool GoingToTitle = false;      // the wipe to the title plays: further clicks wait
    bool PlaybackEnded = false;     // a headless script has run out of events
    bool Replaying = false;         // an online match runs again frames already shown: no waiting, no drawing
    bool EndWhenPlaybackEnds = false;
    HighScoreFile Scores;
    std::string OutFolder = ".";  // where a script's pictures and dumps go
    bool OutputFailed = false;    // a picture or dump was not written: the run ends non-zero
    std::vector<InputEvent> PendingEvents;  // scratch, reused every wait
    // A host with sound hears the game at every wait; what it hears never flows back.
    bool Listening = false;
    SoundWatch Heard;
    std::vector<SoundCue> Cues;  // scratch, reused every wait
    // With no window: the latest frame nobody has looked at yet, and the state it shows.
    FrameDrawing PendingFrame;
    GameState PendingState;
};

struct Form1 {
    Pictures Pics;
    // The key latches decide what the next frame does, so a match snapshot copies them.
    Keyboard Keys;
    HostSession Host;
};

// What a host asks of the session around the game: where the high scores and a script's
// pictures and dumps go, whether it listens, and a script to play.
struct HostOptions {
    std::string ScoresPath;
    std::string OutFolder = ".";
    bool Listening = false;
    const Script* Playback = nullptr;
    bool EndWhenPlaybackEnds = false;  // the run ends with the script's last event
    uint32_t WaitLimit = 0;            // the run ends after that wait (0: none)
};

// Sets the pictures to their start settings and attaches the glyph source.
void InitPictures(Pictures& pics, GlyphSource* glyphs);
void InitForm(Form1& w, Platform* os, GlyphSource* glyphs);
// InitForm, and the host session as the host's options ask.
void InitHostSession(Form1& w, Platform* os, GlyphSource* glyphs, const HostOptions& options);

// Refresh: shows PicMain.
void RefreshMain(Form1& w);

// A screen gives way after a wait in which the player went back to the title.
inline bool Abandoned(const Form1& w) { return w.Host.GotitleRequested; }
// What a screen returns when it stops for quitting or for the way back to the title.
inline Screen StopScreen(const GameState& g) { return g.QuitRequested ? Screen::Quit : Screen::BackToTitle; }
