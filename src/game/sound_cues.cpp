/*
 * Turns differences between two readings of the game state into sound cues. ListenToGame compares
 * the present state with the SoundWatch, appends cues for a change of screen, a moved menu value
 * or match events, and then stores the present values for the next call. The first call only fills
 * the watch, since there is nothing to compare with yet. Any value compared here must also be
 * stored by Remember, or its cue would repeat or never come.
 */
#include "game/sound_cues.h"

#include <algorithm>
#include <cmath>

#include "state/game_state.h"

namespace {

// The clock ticks for the last five seconds of a match.
constexpr int16_t TickFromFrames = 5 * 60;
constexpr int16_t FramesPerSecond = 60;
// A dash sets the timer far above where it stands between dashes.
constexpr int16_t DashJump = 50;
// Points of a hit that sound as hard as any; wall speeds likewise.
constexpr double LoudestHitPoints = 100;
constexpr double LoudestWallSpeed = 8;
constexpr float QuietestHit = 0.25f;

// Loudness is held between 0.25 and 1: a hit of 10 points asks for 0.1 and gets 0.25, 50 points
// give 0.5, and 100 or more give 1.
void Cue(std::vector<SoundCue>& out, SoundCue::Kind kind, double loudness = 1) {
    SoundCue c;
    c.Type = kind;
    c.Loudness = static_cast<float>(std::clamp(loudness, static_cast<double>(QuietestHit), 1.0));
    out.push_back(c);
}

bool IsMenu(Screen s) { return s == Screen::Title || s == Screen::SingleGameSetup; }

void ListenToMatch(const GameState& g, const SoundWatch& was, std::vector<SoundCue>& out) {
    using K = SoundCue::Kind;
    if (g.StartCountdown > was.StartCountdown) Cue(out, K::Ready);
    if (was.StartCountdown > ReadyPhaseAbove && g.StartCountdown <= ReadyPhaseAbove) Cue(out, K::Go);
    // Whole seconds are compared by integer division, so going from 300 frames to 299 (5 to 4)
    // ticks, as do 239, 179, 119 and 59. Reaching 0 gives TimeUp instead of a tick.
    if (g.StartCountdown < ReadyPhaseAbove && g.FramesLeft != was.FramesLeft) {
        if (g.FramesLeft == 0 && was.FramesLeft > 0) Cue(out, K::TimeUp);
        else if (g.FramesLeft > 0 && g.FramesLeft < TickFromFrames && g.FramesLeft / FramesPerSecond != was.FramesLeft / FramesPerSecond)
            Cue(out, K::Tick);
    }
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& f = g.Players[p];
        // A lost stock silences the entry and hit cues of the same player in this reading, so a
        // fall is heard as a fall alone.
        const bool fell = f.Stocks < was.Stocks[p];
        if (fell) Cue(out, K::Fall);
        if (f.SpawnTimer > was.SpawnTimer[p] && !fell) Cue(out, K::Entry);
        // Points shown anew without a fall: a hit, as loud as it scored.
        if (f.PointsDeltaTimer > was.PointsDeltaTimer[p] && !fell && f.PointsDelta > 0)
            Cue(out, K::Collision, f.PointsDelta / LoudestHitPoints);
        if (f.DashTimer > was.DashTimer[p] + DashJump) Cue(out, K::Dash);
        // Leaving the ground counts as a jump only with VY below zero; walking off an edge with VY
        // at zero or above stays silent.
        if (was.Ground[p] != 0 && f.Ground == 0 && f.VY < 0) Cue(out, K::Jump);
    }
    for (int k = 0; k < 2; ++k)
        if (g.WallImpacts[k].FlashTimer > was.WallFlash[k]) Cue(out, K::Wall, g.WallImpacts[k].ImpactSpeed / LoudestWallSpeed);
}

bool MenuMoved(const GameState& g, const SoundWatch& was) {
    return g.GameMode != was.GameMode || g.StageLayout != was.StageLayout || g.PlayMode != was.PlayMode ||
           g.StockSetting != was.StockSetting || g.TimeLimit != was.TimeLimit ||
           g.Players[1].ComPattern != was.ComPattern || g.Players[1].ComStrength != was.ComStrength;
}

void Remember(const GameState& g, Screen screen, SoundWatch& w) {
    w.Primed = true;
    w.Running = screen;
    w.StartCountdown = g.StartCountdown;
    w.FramesLeft = g.FramesLeft;
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& f = g.Players[p];
        w.Stocks[p] = f.Stocks;
        w.SpawnTimer[p] = f.SpawnTimer;
        w.DashTimer[p] = f.DashTimer;
        w.PointsDeltaTimer[p] = f.PointsDeltaTimer;
        w.Ground[p] = f.Ground;
        w.WallFlash[p] = g.WallImpacts[p].FlashTimer;
    }
    w.GameMode = g.GameMode;
    w.StageLayout = g.StageLayout;
    w.PlayMode = g.PlayMode;
    w.StockSetting = g.StockSetting;
    w.TimeLimit = g.TimeLimit;
    w.ComPattern = g.Players[1].ComPattern;
    w.ComStrength = g.Players[1].ComStrength;
}

}  // namespace

void ListenToGame(const GameState& g, Screen screen, SoundWatch& watch, std::vector<SoundCue>& out) {
    using K = SoundCue::Kind;
    if (watch.Primed) {
        // A change of screen is judged before menu values, so a setting changed together with the
        // screen gives no Cursor cue on top.
        if (screen != watch.Running) {
            if (screen == Screen::RoundEnd) Cue(out, K::RoundEnd);
            else if (IsMenu(watch.Running)) Cue(out, K::Confirm);
        } else if (IsMenu(screen) && MenuMoved(g, watch)) {
            Cue(out, K::Cursor);
        }
        if (screen == Screen::Match) ListenToMatch(g, watch, out);
    }
    // Must come last: stored earlier, the new values would be compared with themselves and nothing
    // would be heard.
    Remember(g, screen, watch);
}
