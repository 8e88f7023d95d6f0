#include "game/theatre.h"

#include <algorithm>

const TheatreSnapshot* SnapshotBefore(const Theatre& t, uint32_t target) {
    const TheatreSnapshot* best = nullptr;
    for (const TheatreSnapshot& s : t.Snapshots) {
        if (s.Wait >= target) break;
        best = &s;
    }
    return best;
}

TheatreView ShownTheatreView(const Theatre& t, bool atEnd) {
    TheatreView v;
    v.Wait = t.ShownWait;
    v.Last = t.Last;
    v.Clock = t.ShownClock;
    v.AtEnd = atEnd;
    v.State = t.ShownState.get();
    v.Picture = t.ShownPicture.get();
    v.Menu = &t.ShownMenu;
    v.Running = t.ShownScreen;
    return v;
}

bool TheatreLooksAt(const Theatre& t, uint32_t wait) { return wait >= t.Target; }

void WatchTheatreWait(GameState& g, Form1& w) {
    Theatre& t = *w.Host.Viewing;
    const uint32_t wait = w.Host.WaitCount;
    t.Reached = wait;
    if (t.Restart || t.Leave) {
        g.QuitRequested = 1;
        return;
    }
    if (wait < t.Target) return;
    *t.ShownPicture = w.Pics.PicMain;
    *t.ShownState = g;
    t.ShownMenu = w.Host.Menu;
    t.ShownScreen = w.Host.Running;
    t.ShownWait = wait;
    t.ShownClock = w.Host.Os->ReadClock();
    const uint32_t next = t.Viewer->Look(ShownTheatreView(t, t.Last != 0 && wait >= t.Last));
    // Far ahead, a snapshot on the way is nearer than this wait.
    const TheatreSnapshot* on = next > wait ? SnapshotBefore(t, next) : nullptr;
    if (next == 0 || next <= wait || (on && on->Wait > wait)) {
        // Going back: this run gives way (every loop leaves at its next look at the flag).
        t.Leave = next == 0;
        t.Restart = next != 0;
        t.Target = next;
        g.QuitRequested = 1;
        return;
    }
    // Past the end there is nothing more: the end is the furthest to go.
    t.Target = t.Last != 0 ? std::min(next, t.Last) : next;
}

void KeepTheatreSnapshot(Theatre& t, const GameState& g, const Form1& w, const MatchLocals& m) {
    const uint32_t wait = w.Host.WaitCount;
    const uint32_t due = t.Snapshots.empty() ? t.SnapshotEvery : t.Snapshots.back().Wait + t.SnapshotEvery;
    if (wait < due || wait >= t.Target) return;
    TheatreSnapshot& s = t.Snapshots.emplace_back();
    s.Wait = wait;
    s.Clock = w.Host.Os->ReadClock();
    s.State = std::make_unique<GameState>(g);
    s.Window = std::make_unique<Form1>(w);
    s.Locals = m;
}
