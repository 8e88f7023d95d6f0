/*
 * Turns what the player does into the wait the replay goes to next. The theatre calls Look with
 * each wait it shows. Look holds a playing replay back until the wait is due at the chosen speed,
 * draws picture and strip, and answers the next wait, or 0 to leave. Act translates one input at a
 * time and keeps the playing, speed and dragging state that lasts from one Look to the next.
 * WatchRecording loads the recording, ties it to the controls and runs the theatre until the
 * player leaves.
 */
#include "game/theatre_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/pacing.h"
#include "game/script.h"
#include "game/theatre_runs.h"

namespace {

// Quarters of the normal pace, by speed.
constexpr uint32_t SpeedQuarters[TheatreSpeeds] = {1, 2, 4, 8, 16};
// Shares its index with SpeedQuarters: an entry added to one needs its partner here.
constexpr const char* SpeedNames[TheatreSpeeds] = {"0.25x", "0.5x", "1x", "2x", "4x"};
// Paused, the theatre looks for input this often.
constexpr uint32_t PausedLookMs = 20;
// Further behind than this (a slow machine, a held window), the pace starts again from here.
constexpr uint32_t LateMs = 100;

constexpr Colour StripBack = 0x282828;
constexpr Colour TrackColour = 0x5A5A5A;
constexpr Colour PlayedColour = 0x2878E6;  // red + 256 green + 65536 blue
constexpr Colour KnobColour = White;
constexpr Colour TextColour = 0xE6E6E6;
constexpr Colour DamageColour = 0x5A5AFF;

void PrintAt(Surface& s, const std::string& text, int x, Colour colour) {
    s.CurrentX = x;
    s.CurrentY = 10;
    s.ForeColor = colour;
    PrintText(s, text);
}

}  // namespace

// Widened to 64 bits before the product, which would overflow 32 bits on a very long recording.
// Wait 3600 at 17 ms is 61200 ms, so 61 s, shown as "1:01".
std::string TheatreTime(uint32_t wait) {
    const uint64_t seconds = static_cast<uint64_t>(wait) * FrameMilliseconds / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return text;
}

// The inverse of TrackXOfWait to the nearest wait, with x clamped so a drag past either end stays
// on it. With 1000 waits, x 150 is 142 of 283 pixels along, which gives wait 502, and TrackXOfWait
// puts 502 back at 150.
uint32_t WaitAtTrackX(int x, uint32_t last) {
    if (last <= 1) return 1;
    const int clamped = std::clamp(x, TheatreTrackLeft, TheatreTrackRight);
    const double along = static_cast<double>(clamped - TheatreTrackLeft) / (TheatreTrackRight - TheatreTrackLeft);
    return 1 + static_cast<uint32_t>(std::nearbyint(along * (last - 1)));
}

// Waits count from 1, so `wait` must be at least 1 for the subtraction. The guard on `last` also
// keeps the division from a zero divisor.
int TrackXOfWait(uint32_t wait, uint32_t last) {
    if (last <= 1) return TheatreTrackLeft;
    const double along = static_cast<double>(std::min(wait, last) - 1) / (last - 1);
    return TheatreTrackLeft + static_cast<int>(std::nearbyint(along * (TheatreTrackRight - TheatreTrackLeft)));
}

void DrawTheatreStrip(Surface& strip, uint32_t wait, uint32_t last, bool playing, uint8_t speed,
                      const std::string& damage) {
    DrawFilledBox(strip, 0, 0, SurfaceWidth - 1, TheatreStripRows - 1, StripBack);
    const int knob = TrackXOfWait(wait, last);
    DrawFilledBox(strip, TheatreTrackLeft, 4, TheatreTrackRight, 7, TrackColour);
    DrawFilledBox(strip, TheatreTrackLeft, 4, knob, 7, PlayedColour);
    DrawFilledBox(strip, knob - 1, 2, knob + 1, 9, KnobColour);
    strip.FontSize = 8;
    strip.FontBold = false;
    PrintAt(strip, TheatreTime(wait) + " / " + TheatreTime(last), TheatreTrackLeft, TextColour);
    if (!damage.empty()) PrintAt(strip, "damaged: ends here", 110, DamageColour);
    PrintAt(strip, std::string(playing ? "play " : "pause ") + SpeedNames[speed % TheatreSpeeds], 236, TextColour);
}

void TheatreControls::Show(const TheatreView& v) {
    DrawTheatreStrip(*Strip, v.Wait, v.Last, Playing && !v.AtEnd, Speed, v.AtEnd ? Damage : std::string());
    Screen->ShowTheatre(*v.Picture, *Strip, *v.Menu);
}

uint32_t TheatreControls::Act(const TheatreInput& in, const TheatreView& v, bool& leave, bool& redraw) {
    using K = TheatreInput::Kind;
    // Answers 0 when the clamped wait is the one already shown, because the theatre takes a wait
    // not after the current one as going back and would run the game again. The pace is dropped,
    // as the clocks no longer match after a jump.
    auto go = [&](uint32_t wait) -> uint32_t {
        wait = std::clamp<uint32_t>(wait, 1, std::max<uint32_t>(v.Last, 1));
        Paced = false;
        return wait == v.Wait ? 0 : wait;
    };
    switch (in.Type) {
        case K::PlayPause:
            Playing = !Playing;
            Paced = false;
            redraw = true;
            if (Playing) return v.AtEnd ? go(1) : go(v.Wait + 1);
            return 0;
        case K::StepBack: return Playing || v.Wait <= 1 ? 0 : go(v.Wait - 1);
        case K::StepForward: return Playing || v.AtEnd ? 0 : go(v.Wait + 1);
        // Compared before subtracting, since waits are unsigned: with a jump of 294, wait 300 goes
        // to 6 and wait 200 to 1.
        case K::JumpBack: return go(v.Wait > TheatreJumpWaits ? v.Wait - TheatreJumpWaits : 1);
        case K::JumpForward: return go(v.Wait + TheatreJumpWaits);
        case K::ToStart: return go(1);
        case K::ToEnd: return go(v.Last);
        case K::Speed:
            // Limited to the last entry of the speed tables. The pace must start anew, or the time
            // already played would be rescaled at the new speed.
            Speed = static_cast<uint8_t>(std::min<int>(in.Speed, TheatreSpeeds - 1));
            Paced = false;
            redraw = true;
            return 0;
        case K::PointerDown:
            // Only a press on the strip's own rows starts a drag; later moves count wherever the
            // pointer is, until it is released.
            if (in.Y < SurfaceHeight || in.Y >= SurfaceHeight + TheatreStripRows) return 0;
            Dragging = true;
            return go(WaitAtTrackX(in.X, v.Last));
        case K::PointerMove: return Dragging ? go(WaitAtTrackX(in.X, v.Last)) : 0;
        case K::PointerUp: Dragging = false; return 0;
        case K::Leave: leave = true; return 0;
    }
    return 0;
}

uint32_t TheatreControls::Look(const TheatreView& v) {
    bool leave = false, redraw = false;
    // Takes inputs in order and stops at the first that leaves or picks a wait; the rest of that
    // batch is dropped. It answers 0 for leaving too, so callers must also look at `leave`.
    auto poll = [&]() -> uint32_t {
        Input.clear();
        Screen->PollTheatre(Input);
        for (const TheatreInput& in : Input) {
            const uint32_t to = Act(in, v, leave, redraw);
            if (leave) return 0;
            if (to) return to;
        }
        return 0;
    };
    const bool playing = Playing && !v.AtEnd;
    if (playing) {
        uint32_t now = Screen->ReadTheatreClock();
        // A replay clock behind the origin means the replay went back; the unsigned difference
        // below would wrap.
        if (!Paced || v.Clock < OriginClock) {
            Paced = true;
            OriginWall = now;
            OriginClock = v.Clock;
        }
        // Replay time since the origin, scaled to real time: 1700 ms take 1700 * 4 / 16 = 425 ms
        // at 4x and 6800 ms at 0.25x.
        const uint32_t due = OriginWall + (v.Clock - OriginClock) * SpeedQuarters[TheatreNormalSpeed] / SpeedQuarters[Speed];
        // The signed difference stays right when the real clock wraps past 32 bits.
        while (static_cast<int32_t>(due - now) > 0) {
            Screen->IdleTheatre(due - now);
            if (const uint32_t to = poll(); to || leave) return leave ? 0 : to;
            if (!Playing) break;
            now = Screen->ReadTheatreClock();
        }
        if (static_cast<int32_t>(now - due) > static_cast<int32_t>(LateMs)) Paced = false;
    }
    Show(v);
    // Polled again after drawing, because a wait that is already due skips the loop above and
    // input would otherwise go unread.
    if (Playing && !v.AtEnd) {
        if (const uint32_t to = poll(); to || leave) return leave ? 0 : to;
        if (Playing) return v.Wait + 1;
    }
    if (v.AtEnd && Playing) {
        // Without this the loop below would find Playing set and start over from wait 1 by itself.
        Playing = false;
        Show(v);
    }
    for (;;) {
        Screen->IdleTheatre(PausedLookMs);
        redraw = false;
        if (const uint32_t to = poll(); to || leave) return leave ? 0 : to;
        // Reached when play was pressed but the wait to go to is the one shown, as at the end of a
        // recording of one wait.
        if (Playing) return v.AtEnd ? 1 : v.Wait + 1;
        if (redraw) Show(v);
    }
}

bool WatchRecording(const std::string& path, TheatreScreen& screen, GlyphSource* glyphs, std::string& error) {
    auto recording = std::make_unique<Script>();
    std::string damage;
    if (!LoadRecordingUpToDamage(path, *recording, damage, error)) return false;
    // Also guards the back() below, which needs at least one event.
    if (recording->Events.empty()) {
        error = "the recording '" + path + "' holds no game" + (damage.empty() ? "" : " (" + damage + ")");
        return false;
    }
    if (!damage.empty())
        std::fprintf(stderr, "korrivanround: the recording '%s' is damaged (%s); it plays up to wait %u\n", path.c_str(),
                     damage.c_str(), recording->Events.back().Wait);
    TheatreControls controls;
    controls.Screen = &screen;
    controls.Damage = damage;
    controls.Strip->Glyphs = glyphs;
    // Holds plain pointers to the recording and the controls, so both must live until RunTheatre
    // returns.
    auto t = std::make_unique<Theatre>();
    t->Recording = recording.get();
    t->Glyphs = glyphs;
    t->Viewer = &controls;
    RunTheatre(*t);
    return true;
}
