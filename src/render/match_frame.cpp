/*
 * Paints one match frame on PicBack from back to front, reading the game state without changing
 * it. The stage comes first; during the ready phase only the overlay follows it. Otherwise
 * afterimages, impact rings, each fighter's wall impact, body and labels, and the HUD are layered
 * in that order, with the go overlay last while the countdown runs. Effects derive size and colour
 * from their remaining timers, and the surface's Fill setting is shared between the steps.
 */
#include "render/match_frame.h"

#include <algorithm>
#include <cmath>

#include "state/pictures.h"
#include "state/game_state.h"
#include "render/opening_overlays.h"

namespace {

constexpr double BodyRadius = 8;
constexpr int16_t BodyHiddenFrom = 75;  // SpawnTimer at which the body is first left out

void DrawWrappedDisc(Surface& s, double x, double y, Colour fill, Colour outline) {
    s.FillColor = fill;
    for (double o : CopiesFromHere) DrawCircle(s, x + o, y, BodyRadius, outline);
}

// A stale or damaged slot must not reach past the stage that is built.
const StageSegment* SegmentAt(const GameState& g, int index) {
    if (index >= g.SegmentCount || index >= MaxSegments) return nullptr;
    return &g.Segments[index];
}

}  // namespace

void DrawStage(const GameState& g, Pictures& pics) {
    const int count = std::min<int>(g.SegmentCount, MaxSegments);
    for (int i = 0; i < count; ++i) {
        const StageSegment& s = g.Segments[i];
        // A segment with no width or no height would otherwise still draw a line, since the end
        // point is one less than the start.
        if (s.Width * s.Height == 0) continue;
        for (double o : CopiesFromHere)
            DrawLine(pics.PicBack, s.Left + o, s.Top, s.Left + s.Width - 1 + o, s.Top + s.Height - 1, Black);
    }
}

void DrawFighterBody(const GameState& g, Pictures& pics, int p) {
    const PlayerRecord& f = g.Players[p];
    if (f.SpawnTimer >= BodyHiddenFrom) return;
    // The body darkens into full colour as the timer falls: 74 gives about 192 in the low
    // channels, 0 gives 0 and a black outline.
    const double s = f.SpawnTimer * 2.6;
    DrawWrappedDisc(pics.PicBack, f.X, f.Y, FighterShade(p, s, s, 255), RGB(s, s, s));
}

void DrawAfterimages(const GameState& g, Pictures& pics) {
    // Oldest index first, fighter 1 under fighter 0 at each index.
    for (int n = 19; n >= 0; --n) {
        const int p = n % 2;
        const int k = n / 2;
        const PlayerRecord& f = g.Players[p];
        // Stays 0 until SpawnTimer passes 75. The high channel is then 255 for each k, while the
        // others run from 200 at k 0 to 245 at k 9, so higher indices are paler.
        const double m = std::max(f.SpawnTimer - 75.0, 0.0);
        const double a = 2 * m + 5 * k;
        const double b = 2 * m + 55 - 5 * k;
        DrawWrappedDisc(pics.PicBack, f.TrailX[k], f.TrailY[k], FighterShade(p, a + 200, a + 200, a + b + 200),
                        RGB(a + 200, a + 200, a + 200));
    }
}

void DrawImpactCircles(const GameState& g, Pictures& pics) {
    // Set by the first slot of each group and shared by the nine after it.
    Colour inner = Black;
    Colour outer = Black;
    for (int i = 0; i < 30; ++i) {
        const ImpactCircle& c = g.ImpactCircles[i];
        if (c.Shown == 0) continue;
        const int k = i % 10;
        // Grows as Life runs out: 20 gives 0 and 0 gives 10, which takes shade from 0 to 250.
        const double t = 10 - c.Life / 2.0;
        const double shade = 25 * t;
        if (k == 0) {
            const int owner = c.Owner == 0 ? 0 : 1;
            inner = FighterShade(owner, std::min(shade, 250.0), std::min(shade, 250.0), std::min(2 * shade, 250.0));
            // The blue channel of the edges may reach 255, the others stop at 250.
            outer = owner == 0 ? RGB(std::min(shade + 40, 250.0), std::min(shade + 40, 250.0),
                                     std::min(2 * shade + 40, 255.0))
                               : RGB(std::min(2 * shade + 40, 250.0), std::min(shade + 40, 250.0),
                                     std::min(shade + 40, 255.0));
        }
        const double power = c.Power;
        double r;
        if (i < 10) {
            // Power scales only this first group. At t 10 and power 20, ring 0 has radius 200 and
            // ring 1 has 100.
            r = t * t / 10 * power / (k + 1);
        } else {
            const PlayerRecord& f = g.Players[i < 20 ? 0 : 1];
            // Slots 10 to 19 follow fighter 0's SpawnTimer and 20 to 29 fighter 1's. At t 10, ring
            // 9 has radius 51 while that timer runs and 10 otherwise.
            r = f.SpawnTimer != 0 ? 1.5 * t * t / (k + 1) + 4 * k : t * t / (k + 1);
        }
        // Five neighbouring radii make one thick ring with edges in the outer colour. A young ring
        // has r below 2, so the inner radii are held at 0.
        const double radii[5] = {std::max(r - 2, 0.0), std::max(r - 1, 0.0), std::max(r, 0.0), std::max(r + 1, 0.0),
                                 std::max(r + 2, 0.0)};
        const Colour colours[5] = {outer, inner, inner, inner, outer};
        for (double o : CopiesFromLeft) DrawConcentricCircles(pics.PicBack, c.CenterX + o, c.CenterY, radii, colours, 5);
    }
}

void DrawWallImpact(const GameState& g, Pictures& pics, int p) {
    const WallImpact& hit = g.WallImpacts[p];
    if (hit.FlashTimer == 0) return;
    const StageSegment* seg = SegmentAt(g, hit.SegmentIndex);
    if (seg == nullptr) return;
    const double life = hit.FlashTimer;
    const double speed = hit.ImpactSpeed;
    // Rises and falls: timer values 40, 20 and 0 give 0, 10 and 0. The flash therefore goes from
    // black through the fighter's tint to near white and back.
    const double a = 10 - std::abs(10 - life / 2);
    // Only rises, from 0 at 40 to 20 at 0, so the ripples pale steadily and, through b squared,
    // move ever faster. With speed 10 they end 20 and 10 pixels out.
    const double b = 20 - life / 2;
    const Colour flash = FighterShade(p, std::min(25 * a, 250.0), 25 * a, std::min(50 * a, 250.0));
    const Colour ripple = FighterShade(p, std::min(12.5 * b, 250.0), 12.5 * b, std::min(25 * b, 250.0));
    const double d1 = speed * b * b / 200;
    const double d2 = speed * b * b / 400;
    const double left = seg->Left;
    const double top = seg->Top;
    if (seg->Height == 1) {
        // A floor's two ripples leave on opposite sides of it.
        const double right = left + seg->Width - 1;
        for (double o : CopiesFromLeft) {
            DrawLine(pics.PicBack, left + o, top + d1, right + o, top + d1, ripple);
            DrawLine(pics.PicBack, left + o, top - d2, right + o, top - d2, ripple);
            // The flash comes after the ripples because all three lines coincide while b is 0.
            DrawLine(pics.PicBack, left + o, top, right + o, top, flash);
        }
    } else if (seg->Width == 1) {
        const double bottom = top + seg->Height - 1;
        for (double o : CopiesFromHere) {
            // Both ripples leave a wall on the same side, given by the sign of the speed.
            DrawLine(pics.PicBack, left + d1 + o, top, left + d1 + o, bottom, ripple);
            DrawLine(pics.PicBack, left + d2 + o, top, left + d2 + o, bottom, ripple);
            DrawLine(pics.PicBack, left + o, top, left + o, bottom, flash);
        }
    }
}

void DrawMatchFrame(const GameState& g, Pictures& pics) {
    ClearSurface(pics.PicBack);
    DrawStage(g, pics);
    if (g.StartCountdown > ReadyPhaseAbove) {
        DrawReadyOverlay(g, pics);
        return;
    }
    if (g.DrawSettings & ShowAfterimage) DrawAfterimages(g, pics);
    // Rings must not fill their insides, or they would cover the stage and afterimages already
    // drawn.
    pics.PicBack.Fill = FillStyle::Transparent;
    if (g.DrawSettings & ShowImpactCircles) DrawImpactCircles(g, pics);
    // The body discs need their fill back, and neither they nor DrawAfterimages set this
    // themselves.
    pics.PicBack.Fill = FillStyle::Solid;
    for (int p = 0; p < 2; ++p) {
        if (g.DrawSettings & ShowWallImpact) DrawWallImpact(g, pics, p);
        DrawFighterBody(g, pics, p);
        DrawFighterLabels(g, pics, p);
    }
    DrawHud(g, pics);
    if (g.StartCountdown != 0) DrawGoOverlay(g, pics);
}
