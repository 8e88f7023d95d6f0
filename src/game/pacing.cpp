#include "game/pacing.h"

#include <cstdio>
#include <cstring>

#include "game/form.h"
#include "state/game_state.h"
#include "game/online_hook.h"
#include "game/platform/png.h"
#include "game/script.h"
#include "game/state_dump.h"
#include "game/theatre.h"
#include "screens/screens.h"

namespace {

void ToggleDrawSetting(GameState& g, Form1& w, uint8_t bit) {
    g.DrawSettings = static_cast<uint8_t>(g.DrawSettings ^ bit);
    ShowDrawSettings(g, w.Host.Menu);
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
        case InputEvent::Kind::State: {
            const bool shot = e.Type == InputEvent::Kind::Shot;
            if (shot) ComposePendingFrame(w);
            std::string why;
            if (shot ? SavePng(w.Pics.PicMain, w.Host.OutFolder, e.Path, why)
                     : w.Host.OnlineCalls ? w.Host.OnlineCalls->WriteStateJson(g, w, e.Path, why)
                                     : WriteStateJson(g, w, w.Host.OutFolder, e.Path, why))
                break;
            std::fprintf(stderr, "korrivanround: cannot write %s '%s' (%s)\n", shot ? "picture" : "state", e.Path.c_str(),
                         why.c_str());
            w.Host.OutputFailed = true;
            break;
        }
    }
}

// An online session's events come from the other side too, so nothing can be told ahead.
bool PicturesShown(const Form1& w) {
    return w.Host.Os == nullptr || w.Host.Os->ShowsPictures() || w.Host.Online != nullptr;
}

bool MayLookOrLeave(const InputEvent& e) {
    switch (e.Type) {
        case InputEvent::Kind::KeyDown: return e.Key == Vk::Escape;
        case InputEvent::Kind::PadDown: return e.Button == PadButton::Start;
        // A pad plugged in brings the presses it had before with it.
        case InputEvent::Kind::PadConnect: return true;
        // Every item: a pause keeps the picture of its wait, a switch may redraw it, the rest leave.
        case InputEvent::Kind::Menu: return true;
        case InputEvent::Kind::Close:
        case InputEvent::Kind::Shot: return true;
        case InputEvent::Kind::KeyUp:
        case InputEvent::Kind::PadUp:
        case InputEvent::Kind::PadDisconnect:
        case InputEvent::Kind::State: return false;
    }
    return true;
}

}  // namespace

void DrawLoopFrame(const GameState& g, Form1& w, FrameDrawing draw) {
    if (PicturesShown(w)) {
        draw(g, w.Pics);
        return;
    }
    w.Host.PendingState = g;
    w.Host.PendingFrame = std::move(draw);
}

void ComposePendingFrame(Form1& w) {
    if (!w.Host.PendingFrame) return;
    const FrameDrawing draw = std::move(w.Host.PendingFrame);
    w.Host.PendingFrame = nullptr;
    draw(w.Host.PendingState, w.Pics);
}

bool NextWaitMayLook(const Form1& w) {
    if (PicturesShown(w)) return true;
    if (w.Host.Viewing && TheatreLooksAt(*w.Host.Viewing, w.Host.WaitCount + 1)) return true;
    if (w.Host.Playback == nullptr) return false;
    const auto& events = w.Host.Playback->Events;
    const uint32_t next = w.Host.WaitCount + 1;
    size_t i = w.Host.PlaybackNext;
    for (; i < events.size() && events[i].Wait <= next; ++i)
        if (MayLookOrLeave(events[i].Event)) return true;
    // The script running out, or its last wait, may end the game there.
    if (w.Host.WaitLimit && next >= w.Host.WaitLimit) return true;
    return i == events.size() && i > w.Host.PlaybackNext && w.Host.EndWhenPlaybackEnds;
}

void ShowDrawSettings(const GameState& g, MenuState& menu) {
    menu.ShadowChecked = (g.DrawSettings & ShowAfterimage) != 0;
    menu.CircleChecked = (g.DrawSettings & ShowImpactCircles) != 0;
    menu.WallChecked = (g.DrawSettings & ShowWallImpact) != 0;
}

void RequestQuit(GameState& g, Form1& w) {
    // No timer resolution was raised on this host, so there is none to restore.
    g.QuitRequested = 1;
    if (w.Host.OnlineCalls) w.Host.OnlineCalls->Leave(g, w, ByeReason::Left);
}

void HandleMenuClick(GameState& g, Form1& w, MenuItem item) {
    switch (item) {
        case MenuItem::End: RequestQuit(g, w); break;
        case MenuItem::Gotitle:
            // Disabled on the title screen; once on the way there, a further click is ignored.
            if (!w.Host.Menu.GotitleEnabled || w.Host.GotitleRequested || w.Host.GoingToTitle) break;
            g.GameMode = ModeFiveStages;
            w.Host.GotitleRequested = true;
            if (w.Host.OnlineCalls) w.Host.OnlineCalls->Leave(g, w, ByeReason::BackToTitle);
            break;
        case MenuItem::Shadow: ToggleDrawSetting(g, w, ShowAfterimage); break;
        case MenuItem::Circle: ToggleDrawSetting(g, w, ShowImpactCircles); break;
        case MenuItem::Wall: ToggleDrawSetting(g, w, ShowWallImpact); break;
        // Only a running match pauses; anywhere else, and in a pause, it is nothing.
        case MenuItem::Pause: w.Keys.PauseRequested = w.Host.Running == Screen::Match; break;
    }
}

void HandlePendingEvents(GameState& g, Form1& w) {
    w.Host.PendingEvents.clear();
    if (w.Host.Os) w.Host.Os->PollEvents(w.Host.PendingEvents);
    if (w.Host.Playback) {
        const auto& events = w.Host.Playback->Events;
        while (w.Host.PlaybackNext < events.size() && events[w.Host.PlaybackNext].Wait <= w.Host.WaitCount)
            w.Host.PendingEvents.push_back(events[w.Host.PlaybackNext++].Event);
    }
    if (w.Host.OnlineCalls) w.Host.OnlineCalls->TradeEvents(g, w);
    for (const InputEvent& e : w.Host.PendingEvents) {
        if (w.Host.Recorder) RecordEvent(*w.Host.Recorder, w.Host.WaitCount, e);
        DispatchEvent(g, w, e);
    }
    if (w.Host.Playback && !w.Host.PlaybackEnded && w.Host.PlaybackNext >= w.Host.Playback->Events.size()) {
        w.Host.PlaybackEnded = true;
        if (w.Host.EndWhenPlaybackEnds) RequestQuit(g, w);
    }
    if (w.Host.WaitLimit && w.Host.WaitCount >= w.Host.WaitLimit && !g.QuitRequested) RequestQuit(g, w);
}

void WaitFrame(GameState& g, Form1& w, int16_t ms) {
    ++w.Host.WaitCount;
    if (w.Host.Listening) {
        w.Host.Cues.clear();
        ListenToGame(g, w.Host.Running, w.Host.Heard, w.Host.Cues);
        if (!w.Host.Cues.empty()) w.Host.Os->PlaySounds(w.Host.Cues);
    }
    const uint32_t wanted = ms > 0 ? static_cast<uint32_t>(ms) : 0;
    HandlePendingEvents(g, w);
    if (w.Host.Viewing) {
        if (TheatreLooksAt(*w.Host.Viewing, w.Host.WaitCount)) ComposePendingFrame(w);
        WatchTheatreWait(g, w);
    }
    uint32_t now = w.Host.Os->ReadClock();
    // Unsigned difference: the wrap of the millisecond counter does not disturb it.
    // The way back to the title cuts a pause short; the screen gives way at once.
    // Frames an online match runs again were waited for when they were first shown.
    while (now - g.LastTick < wanted && !w.Host.GotitleRequested && !w.Host.Replaying) {
        w.Host.Os->Idle(wanted - (now - g.LastTick));
        HandlePendingEvents(g, w);
        now = w.Host.Os->ReadClock();
    }
    g.LastTick = w.Host.Os->ReadClock();
}

int16_t QueryKey(Form1& w, uint8_t vk) { return QueryKeyState(w.Keys, vk); }

namespace {

// drawStep(state, pictures, step) draws one frame of the transition.
template <typename DrawStep>
bool PlayFrames(GameState& g, Form1& w, TransitionStyle style, int16_t stepSize, DrawStep drawStep) {
    const int length = style == TransitionStyle::TileWipe ? TileWipeLength : BannerLength;
    // A size of 0 would never reach the other end: such a transition plays no frames.
    if (stepSize == 0) return false;
    // Each frame builds on the picture before it. While its tiles or its iris shrink, a frame
    // covers the one before it whole, and that one need not be drawn.
    ComposePendingFrame(w);
    const ComposeOnReturn composeLast{w};
    const int first = stepSize > 0 ? 0 : length;
    for (int step = first; step >= 0 && step <= length; step += stepSize) {
        WaitFrame(g, w, FrameMilliseconds);
        if (Abandoned(w)) return true;
        if (step != first &&
            !TransitionFrameCovers(style, static_cast<int16_t>(step - stepSize), static_cast<int16_t>(step)))
            ComposePendingFrame(w);
        DrawLoopFrame(g, w, [drawStep, step](const GameState& s, Pictures& pics) {
            drawStep(s, pics, static_cast<int16_t>(step));
            CopySurface(pics.PicMain, pics.PicBack, RasterOp::SrcCopy);
        });
        RefreshMain(w);
        if (g.QuitRequested) return true;
    }
    return false;
}

}  // namespace

bool PlayTransition(GameState& g, Form1& w, BannerKind kind, int16_t stepSize) {
    return PlayFrames(g, w, TransitionStyle::Banner, stepSize,
                      [kind](const GameState& s, Pictures& pics, int16_t step) { DrawBannerFrame(s, pics, step, kind); });
}

bool PlayTransition(GameState& g, Form1& w, WipeKind kind, int16_t stepSize) {
    return PlayFrames(g, w, TransitionStyle::TileWipe, stepSize,
                      [kind](const GameState& s, Pictures& pics, int16_t step) { DrawTileWipeFrame(s, pics, step, kind); });
}
