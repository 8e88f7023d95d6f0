#include "game/pacing.h"

#include <cstdio>

#include "game/form.h"
#include "game/game_state.h"
#include "game/platform/png.h"
#include "game/script.h"
#include "game/state_dump.h"

namespace {

void ToggleDrawSetting(GameState& g, bool& checked, uint8_t bit) {
    if (checked) {
        checked = false;
        g.DrawSettings = static_cast<uint8_t>(g.DrawSettings - bit);
    } else {
        checked = true;
        g.DrawSettings = static_cast<uint8_t>(g.DrawSettings + bit);
    }
}

void DispatchEvent(GameState& g, Form1& w, const InputEvent& e) {
    switch (e.Type) {
        case InputEvent::Kind::KeyDown: SetKeyDown(w.Keys, e.Key); break;
        case InputEvent::Kind::KeyUp: SetKeyUp(w.Keys, e.Key); break;
        case InputEvent::Kind::Menu: HandleMenuClick(g, w, e.Item); break;
        case InputEvent::Kind::Close: RequestQuit(g, w); break;
        case InputEvent::Kind::PadConnect: ConnectPad(w.Keys, e.Pad); break;
        case InputEvent::Kind::PadDisconnect: DisconnectPad(w.Keys, e.Pad); break;
        case InputEvent::Kind::PadDown: SetPadButton(w.Keys, e.Pad, e.Button, true); break;
        case InputEvent::Kind::PadUp: SetPadButton(w.Keys, e.Pad, e.Button, false); break;
        case InputEvent::Kind::Shot:
            if (!SavePng(w.PicMain, e.Path)) std::fprintf(stderr, "korrivanround: cannot write picture '%s'\n", e.Path.c_str());
            break;
        case InputEvent::Kind::State:
            if (!WriteStateJson(g, w, e.Path)) std::fprintf(stderr, "korrivanround: cannot write state '%s'\n", e.Path.c_str());
            break;
    }
}

}  // namespace

void RequestQuit(GameState& g, Form1&) {
    // No timer resolution was raised on this host, so there is none to restore.
    g.QuitRequested = 1;
}

void HandleMenuClick(GameState& g, Form1& w, MenuItem item) {
    switch (item) {
        case MenuItem::End: RequestQuit(g, w); break;
        case MenuItem::Gotitle:
            // Disabled on the title screen; once on the way there, a further click is ignored.
            if (!w.Menu.GotitleEnabled || w.GotitleRequested || w.GoingToTitle) break;
            g.GameMode = 0;
            w.GotitleRequested = true;
            break;
        case MenuItem::Shadow: ToggleDrawSetting(g, w.Menu.ShadowChecked, 1); break;
        case MenuItem::Circle: ToggleDrawSetting(g, w.Menu.CircleChecked, 2); break;
        case MenuItem::Wall: ToggleDrawSetting(g, w.Menu.WallChecked, 4); break;
    }
}

void HandlePendingEvents(GameState& g, Form1& w) {
    w.PendingEvents.clear();
    if (w.Os) w.Os->PollEvents(w.PendingEvents);
    if (w.Playback) {
        const auto& events = w.Playback->Events;
        while (w.PlaybackNext < events.size() && events[w.PlaybackNext].Wait <= w.WaitCount)
            w.PendingEvents.push_back(events[w.PlaybackNext++].Event);
    }
    for (const InputEvent& e : w.PendingEvents) {
        if (w.Recorder) RecordEvent(*w.Recorder, w.WaitCount, e);
        DispatchEvent(g, w, e);
    }
    if (w.Playback && !w.PlaybackEnded && w.PlaybackNext >= w.Playback->Events.size()) {
        w.PlaybackEnded = true;
        if (w.EndWhenPlaybackEnds) RequestQuit(g, w);
    }
}

void WaitFrame(GameState& g, Form1& w, int16_t ms) {
    ++w.WaitCount;
    const uint32_t wanted = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    HandlePendingEvents(g, w);
    uint32_t now = w.Os->ReadClock();
    // Unsigned difference: the wrap of the millisecond counter does not disturb it.
    // The way back to the title cuts a pause short; the screen gives way at once.
    while (now - g.LastTick < wanted && !w.GotitleRequested) {
        w.Os->Idle(wanted - (now - g.LastTick));
        HandlePendingEvents(g, w);
        now = w.Os->ReadClock();
    }
    g.LastTick = w.Os->ReadClock();
}

int16_t QueryKey(Form1& w, uint8_t vk) { return QueryKeyState(w.Keys, vk); }
