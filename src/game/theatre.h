// The replay theatre's engine: a recording runs again headless through the real game, and
// stops at whichever wait the viewer wants, before or after the one shown. Going back runs
// the game again, from the start or from a snapshot kept at a match frame on the way (every
// SnapshotEvery waits), so that no wait is far from one.
//     Theatre t;                  // Recording, Glyphs, Viewer set
//     RunTheatre(t);              // theatre_runs.h: the viewer's Look says where to go, until it leaves
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "game/form.h"
#include "game/screen.h"
#include "state/game_state.h"
#include "game/platform/headless.h"
#include "physics/match_locals.h"

struct Script;

// What the viewer is shown at a wait: the picture on screen in it and the state after its events.
struct TheatreView {
    uint32_t Wait = 0;
    uint32_t Last = 0;      // the recording's last wait
    uint32_t Clock = 0;     // the replayed game's own clock then, in milliseconds
    bool AtEnd = false;     // the recording is over: nothing follows this wait
    const GameState* State = nullptr;
    const Surface* Picture = nullptr;
    const MenuState* Menu = nullptr;
    Screen Running = Screen::StartUp;
};

struct TheatreViewer {
    virtual ~TheatreViewer() = default;
    // Shows the wait; answers the wait to go to next (any, before or after this one), or 0 to leave.
    virtual uint32_t Look(const TheatreView& v) = 0;
};

// Everything a match frame of the replay goes on from, kept on the way.
struct TheatreSnapshot {
    uint32_t Wait = 0;   // waits done; the run goes on with the next
    uint32_t Clock = 0;
    std::unique_ptr<GameState> State;
    std::unique_ptr<Form1> Window;
    MatchLocals Locals;
};

constexpr uint32_t DefaultSnapshotEvery = 1800;

struct Theatre {
    const Script* Recording = nullptr;
    GlyphSource* Glyphs = nullptr;
    TheatreViewer* Viewer = nullptr;
    uint64_t Seed = 0;        // the recording's, or one chosen once for a recording without
    uint32_t Last = 0;        // its last wait, once the first run has found where the game ends
    uint32_t SnapshotEvery = DefaultSnapshotEvery;
    std::vector<TheatreSnapshot> Snapshots;  // by wait

    // The run under way.
    HeadlessPlatform Os;
    uint32_t Target = 1;      // the wait to stop at
    uint32_t Reached = 0;     // the last wait the run made
    bool Restart = false;     // going back: the run gives way and one starts over
    bool Leave = false;
    uint64_t Runs = 0;        // runs started, the first one included
    // The wait shown last, kept for after the run has ended.
    uint32_t ShownWait = 0;
    uint32_t ShownClock = 0;
    std::unique_ptr<GameState> ShownState = std::make_unique<GameState>();
    std::unique_ptr<Surface> ShownPicture = std::make_unique<Surface>();
    MenuState ShownMenu;
    Screen ShownScreen = Screen::StartUp;
};

// The wait shown last, as the viewer is shown it.
TheatreView ShownTheatreView(const Theatre& t, bool atEnd);
// The newest snapshot a run can go on from and still stop at `target`; nullptr for none.
const TheatreSnapshot* SnapshotBefore(const Theatre& t, uint32_t target);

// The game's side, called by the waits and the match loop of a game the theatre runs.
// True when the wait must be drawn: the theatre shows it.
bool TheatreLooksAt(const Theatre& t, uint32_t wait);
// Inside each wait, after its events (and the pending frame composed, when it looks at the
// wait): shows it when it is the one wanted.
void WatchTheatreWait(GameState& g, Form1& w);
// At the top of a match frame: a snapshot, when one is due.
void KeepTheatreSnapshot(Theatre& t, const GameState& g, const Form1& w, const MatchLocals& m);
