// The replay theatre as a player works it: Space plays and pauses, Left and Right step one
// wait while paused, PageUp and PageDown jump 5 s, Home and End go to either end, 1 to 5 set
// the speed, and a seek bar with the time lies in a strip under the picture, which the
// pointer clicks and drags. Each host turns its own keys and pointer into TheatreInput.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/platform/platform.h"
#include "game/theatre.h"

// The strip under the picture: the game's own 300 by 200 pixels stay as they are.
constexpr int TheatreStripRows = 24;
constexpr int TheatreTrackLeft = 8;
constexpr int TheatreTrackRight = 291;
// PageUp and PageDown: 5 s of waits of the frame's length.
constexpr uint32_t TheatreJumpWaits = 5000 / 17;
constexpr int TheatreSpeeds = 5;  // 0.25, 0.5, 1, 2, 4 times
constexpr uint8_t TheatreNormalSpeed = 2;

struct TheatreInput {
    enum class Kind : uint8_t {
        PlayPause, StepBack, StepForward, JumpBack, JumpForward, ToStart, ToEnd, Speed,
        PointerDown, PointerMove, PointerUp, Leave
    };
    Kind Type = Kind::PlayPause;
    uint8_t Speed = TheatreNormalSpeed;  // Speed: 0 to TheatreSpeeds - 1
    int X = 0;  // the pointer in picture pixels; the strip's rows follow the picture's 200
    int Y = 0;
};

// What a host lends the theatre: somewhere to show it, its input and its real clock.
struct TheatreScreen {
    virtual ~TheatreScreen() = default;
    // The picture with the strip's TheatreStripRows rows (the first rows of `strip`) under it.
    virtual void ShowTheatre(const Surface& picture, const Surface& strip, const MenuState& menu) = 0;
    virtual void PollTheatre(std::vector<TheatreInput>& out) = 0;
    virtual uint32_t ReadTheatreClock() = 0;
    // Sleeps up to `ms`, sooner when input comes.
    virtual void IdleTheatre(uint32_t ms) = 0;
};

// "12:34": the time of a wait, waits counted at the frame's 17 ms.
std::string TheatreTime(uint32_t wait);
// The wait a pointer at `x` on the seek bar stands for, and back.
uint32_t WaitAtTrackX(int x, uint32_t last);
int TrackXOfWait(uint32_t wait, uint32_t last);
// The strip: the seek bar, the time, the speed, whether it plays, and where a damaged
// recording stops.
void DrawTheatreStrip(Surface& strip, uint32_t wait, uint32_t last, bool playing, uint8_t speed,
                      const std::string& damage);

struct TheatreControls : TheatreViewer {
    TheatreScreen* Screen = nullptr;
    std::string Damage;  // empty for a whole recording
    bool Playing = true;
    uint8_t Speed = TheatreNormalSpeed;
    bool Dragging = false;
    std::unique_ptr<Surface> Strip = std::make_unique<Surface>();

    uint32_t Look(const TheatreView& v) override;

private:
    // Where the pace was last set: the real clock and the replay's clock then.
    bool Paced = false;
    uint32_t OriginWall = 0;
    uint32_t OriginClock = 0;
    std::vector<TheatreInput> Input;
    void Show(const TheatreView& v);
    // The wait an input goes to, or 0 for none; `leave` when it leaves the theatre.
    uint32_t Act(const TheatreInput& in, const TheatreView& v, bool& leave, bool& redraw);
};

// Opens the recording (up to its damage, told on stderr) and runs the theatre on `screen`
// until the player leaves. False, with `error`, when nothing of it can be read.
bool WatchRecording(const std::string& path, TheatreScreen& screen, GlyphSource* glyphs, std::string& error);
