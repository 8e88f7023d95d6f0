#include "physics/stage_collision.h"

#include <algorithm>
#include <cmath>

#include "state/game_state.h"
#include "physics/match_locals.h"
#include "physics/field.h"
#include "physics/geometry.h"
#include "physics/impact_groups.h"
#include "physics/numbers.h"

namespace {

constexpr double WallMargin = 8.1;
constexpr double FastBounce = 8;
constexpr double WallEndDamping = 1.5;
constexpr double ComJumpSpeed = 3;
constexpr double SlideDecay = 0.075;
constexpr double FallOutDepth = 320;
constexpr uint8_t FlashFrames = 40;
constexpr double EntryImpact = 50;

void FlashSegment(WallImpact& flash, uint8_t s, double speed) {
    flash.SegmentIndex = s;
    flash.FlashTimer = FlashFrames;
    flash.ImpactSpeed = static_cast<float>(speed);
}

void MoveWall(GameState& g, StageSegment& seg) {
    // A segment at rest stays at rest (either zero comes out +0), as it does on every floor,
    // and a wall at rest keeps its whole Left: adding zero and rounding changes nothing.
    const bool resting = seg.SlideSpeed == 0;
    if (resting)
        seg.SlideSpeed = 0;
    else if (seg.SlideSpeed < 0)
        seg.SlideSpeed = static_cast<float>(std::min(seg.SlideSpeed + SlideDecay, 0.0));
    else
        seg.SlideSpeed = static_cast<float>(std::max(seg.SlideSpeed - SlideDecay, 0.0));
    if (seg.Width != 1) return;
    if (!resting) seg.Left = RoundToInt16(seg.Left + static_cast<double>(seg.SlideSpeed));
    if (g.SideWalls == 0) {
        if (seg.Left < -8) seg.Left = 308;
        if (seg.Left > 308) seg.Left = -8;
    }
}

void TestFloor(GameState& g, MatchLocals& m, int p, uint8_t s, FallPath& fall) {
    PlayerRecord& f = g.Players[p];
    const StageSegment& seg = g.Segments[s];
    const double b0 = static_cast<double>(f.Y) - f.VY + FighterRadius;
    const double b1 = static_cast<double>(f.Y) + f.VY + FighterRadius;
    // One-way floors: the bottom must have been at or above the top before the move.
    if (b0 <= seg.Top && b1 >= seg.Top && f.VY != 0) {
        const double cx = (seg.Top - static_cast<double>(f.Y) - FighterRadius) / f.VY * f.VX + f.X;
        if (seg.Left <= cx && cx <= seg.Left + seg.Width) {
            f.Ground = static_cast<uint8_t>(s + 1);
            FlashSegment(g.WallImpacts[p], s, f.VY);
            f.VY = 0;
        }
    }
    const double nextX = static_cast<double>(f.X) + f.VX;
    if (seg.Left < nextX && nextX < seg.Left + seg.Width && f.Y + FighterRadius <= seg.Top) f.FloorBelow = 1;
    LookAheadOnFloor(g, m, p, s, fall);
}

// After a strike: the bounce, the jump a computer fighter takes over a wall that stopped it,
// the push of a movable wall and the flash.
void FinishWallStrike(GameState& g, MatchLocals& m, int p, uint8_t s, double slide, double impact) {
    PlayerRecord& f = g.Players[p];
    StageSegment& seg = g.Segments[s];
    m.WallStruck = 1;
    f.WallContact = 1;
    if (IsComDriven(g, p) && std::fabs(f.VX) < ComJumpSpeed && f.Ground != 0) m.JumpRequest[p] = 1;
    if (seg.Movable) seg.SlideSpeed = static_cast<float>(slide);
    FlashSegment(g.WallImpacts[p], s, impact);
}

void TestWallSides(GameState& g, MatchLocals& m, int p, uint8_t s) {
    PlayerRecord& f = g.Players[p];
    const StageSegment& seg = g.Segments[s];
    const double left = seg.Left;
    // The side walls of a closed stage lie outside the field and meet the unwrapped centre.
    const bool outerWall = g.SideWalls == 1 && (seg.Left < 0 || seg.Left > 300);
    const double vx = f.VX;
    const double speed = std::fabs(vx);
    if (vx < 0) {
        const double w = outerWall ? (f.X > 300 ? f.X - 316.0 : f.X) : WrapIntoField(f.X);
        if (!(w + speed > left && w - FighterRadius < left)) return;
        const double cy = (std::fabs(f.X - left) - FighterRadius) / (-vx) * f.VY + f.Y;
        if (!(cy + FighterRadius > seg.Top && cy < seg.Top + seg.Height)) return;
        if (vx >= -FastBounce)
            f.X = static_cast<float>(left + WallMargin);
        else  // mirrored out by the depth it had entered
            f.X = static_cast<float>(WrapIntoField(std::fabs(left - w + FighterRadius) + left + FighterRadius));
        f.VX = static_cast<float>(speed);
        FinishWallStrike(g, m, p, s, -std::fabs(f.VX) / 2, -std::fabs(f.VX));
    } else if (vx > 0) {
        const double w = outerWall ? (f.X < 0 ? f.X + 316.0 : f.X) : WrapIntoField(f.X);
        if (!(w - speed < left && w + FighterRadius > left)) return;
        const double cy = (std::fabs(left - f.X) - FighterRadius) / vx * f.VY + f.Y;
        if (!(cy + FighterRadius >= seg.Top && cy <= seg.Top + seg.Height)) return;
        if (vx <= FastBounce)
            f.X = static_cast<float>(left - WallMargin);
        else
            f.X = static_cast<float>(WrapIntoField(left - std::fabs(left - w - FighterRadius) - FighterRadius));
        f.VX = static_cast<float>(-speed);
        FinishWallStrike(g, m, p, s, std::fabs(f.VX) / 2, -static_cast<double>(f.VX));
    }
}

void TestWallEnds(PlayerRecord& f, const StageSegment& seg) {
    if (!(f.X - FighterRadius <= seg.Left && seg.Left <= f.X + FighterRadius)) return;
    const double x = f.X, y = f.Y, vx = f.VX, vy = f.VY;
    const double top = seg.Top;
    if (y + FighterRadius + vy >= top && y - vy <= top && vy >= 0 && std::fabs(vy) < std::fabs(vx)) {
        f.VY = 0;  // glancing over the top end
    } else if (y >= top && y - vy + FighterRadius <= top && std::fabs(vy) < std::fabs(vx) && RoundHalfEven(vy) != 0) {
        f.VY = static_cast<float>(-vy / WallEndDamping);
    } else if (y + FighterRadius >= top && y - FighterRadius <= top + seg.Height && std::fabs(vy) >= std::fabs(vx) &&
               RoundHalfEven(vy) != 0) {
        if (std::floor(x) < seg.Left) f.X = static_cast<float>(x - std::fabs(vx) - 1);
        if (std::floor(f.X) >= seg.Left) f.X = static_cast<float>(f.X + std::fabs(vx) + 1);
    }
}

// The forecast's landing rule for the predicted landing x px over a floor from L to R at
// height T, in the number type px comes in.
template <typename Number>
uint8_t ForecastLanding(uint8_t was, float x, float y, bool grounded, Number px, Number L, Number R, double T,
                        double vx) {
    constexpr double Diameter = 2 * FighterRadius;
    if (y + FighterRadius <= T && L < px && px < R && was != 3) return y + Diameter <= T && grounded ? 3 : 1;
    if (px < L && x + FighterRadius > R && y + FighterRadius <= T && vx < 0 && was == 0) return 2;
    if (px + Diameter > R && x - FighterRadius < L && y + FighterRadius <= T && vx > 0 && was == 0) return 2;
    return was;
}

}  // namespace

void RunStagePass(GameState& g, MatchLocals& m, int p) {
    const int count = std::min<int>(g.SegmentCount, MaxSegments);
    FallPath fall;
    for (int i = 0; i < count; ++i) {
        const uint8_t s = static_cast<uint8_t>(i);
        StageSegment& seg = g.Segments[s];
        MoveWall(g, seg);
        if (g.StartCountdown <= 100) {
            if (seg.Height == 1)
                TestFloor(g, m, p, s, fall);  // a floor is never tested as a wall side
            else if (seg.Width == 1)
                TestWallSides(g, m, p, s);
        }
        if (m.WallStruck == 0 && seg.Width == 1) TestWallEnds(g.Players[p], seg);
    }
}

void RunFallOutTest(GameState& g, int p) {
    PlayerRecord& f = g.Players[p];
    const bool startSignal = g.StartCountdown == 100;
    if (!startSignal && !(g.StartCountdown < 100 && f.Y >= FallOutDepth)) return;

    f.Stocks = static_cast<uint8_t>(std::max(f.Stocks - 1, 0));
    f.DashTimer = 300;
    f.HoldFrames = 0;
    f.VX = 0;
    f.VY = 0;
    f.Action = ActionNone;
    f.PrevAction = ActionNone;
    f.Ground = static_cast<uint8_t>(f.StartSegment + 1);
    f.SpawnTimer = 100;
    f.HasCollided = 0;
    FlashSegment(g.WallImpacts[p], f.StartSegment, EntryImpact);

    f.PointsDelta = RoundToInt16(-std::min(f.Points / 4.0 * 3, 2000.0));
    f.Points = std::max(f.Points + f.PointsDelta, 0);
    f.PointsDeltaTimer = startSignal ? 0 : 100;

    // With no stock left the fighter stays where it fell; the match ends with this frame.
    if (f.Stocks != 0) {
        f.X = f.StartX;
        f.Y = f.StartY;
        for (int k = 0; k < 10; ++k) {
            f.TrailX[k] = f.StartX;
            f.TrailY[k] = f.StartY;
        }
    }
    StartImpactGroup(g, 10 * p + 10, f.X, f.Y, static_cast<uint8_t>(p), 0, 0);
}

void LookAheadOnFloor(GameState& g, MatchLocals& m, int p, uint8_t s) {
    FallPath fall;
    LookAheadOnFloor(g, m, p, s, fall);
}

void LookAheadOnFloor(GameState& g, MatchLocals& m, int p, uint8_t s, FallPath& fall) {
    PlayerRecord& f = g.Players[p];
    const StageSegment& seg = g.Segments[s];
    const double L = seg.Left, R = seg.Left + seg.Width, T = seg.Top;
    const double vx = f.VX;
    // Locals: a store to a byte field may alias anything, and would have every field read again.
    const float x = f.X, y = f.Y, vy = f.VY;

    // A weaker computer fighter that has been hit guesses its drift with a crude formula.
    const int k = f.HasCollided * f.ComStrength;
    const double crude = 4 * vx * vx + 2 * vx;
    const float drift = k == 0 || (k == 1 && vy > 1.5) ? static_cast<float>(fall.FramesToLand(g, f, s) * vx)
                                                       : static_cast<float>(crude);
    m.Drift = drift;

    // A zero remainder's sign is lost in the - 8, so whole numbers serve wherever they reach;
    // there the landing rule compares them as whole numbers too, without a conversion back.
    const double toWrap = drift + static_cast<double>(x) + 324;
    const uint8_t was = f.LandingForecast;
    const bool grounded = f.Ground != 0;
    if (std::fabs(toWrap) < 1073741824.0)
        f.LandingForecast = ForecastLanding<int>(was, x, y, grounded, WholeNearest(toWrap) % 316 - 8, seg.Left,
                                                 seg.Left + seg.Width, T, vx);
    else
        f.LandingForecast =
            ForecastLanding(was, x, y, grounded, WholeRemainder(RoundHalfEven(toWrap), 316) - 8.0, L, R, T, vx);

    const float landing = static_cast<float>(drift + static_cast<double>(x));
    const double wrapsFrom = static_cast<double>(landing) + 8;
    const float middle = static_cast<float>(L + seg.Width / 2.0);
    float dL, dR, mid;
    if (std::fabs(wrapsFrom) < 1073741824.0) {
        const int32_t fromRemainder = WholeNearest(wrapsFrom) % 316;
        dL = WrapDeltaXToWhole(g, landing, fromRemainder, seg.Left);
        dR = WrapDeltaXToWhole(g, landing, fromRemainder, seg.Left + seg.Width);
        mid = WrapDeltaXFrom(g, landing, fromRemainder, middle);
    } else {
        dL = WrapDeltaX(g, landing, static_cast<float>(L));
        dR = WrapDeltaX(g, landing, static_cast<float>(R));
        mid = WrapDeltaX(g, landing, middle);
    }
    uint8_t edge = f.NearEdge;
    float dist = f.NearEdgeDist, dx = f.NearEdgeDX;
    if (static_cast<double>(y) + vy < T &&
        (edge == NoNearEdge || (std::fabs(dR) >= std::fabs(dL) && std::fabs(dist) >= std::fabs(dL)))) {
        edge = static_cast<uint8_t>(2 * s);
        dist = dL;
        dx = mid;
    }
    if (y + FighterRadius < T && (edge == NoNearEdge || (std::fabs(dR) < std::fabs(dL) && std::fabs(dist) >= std::fabs(dR)))) {
        edge = static_cast<uint8_t>(2 * s + 1);
        dist = dR;
        dx = mid;
    }
    f.NearEdge = edge;
    f.NearEdgeDist = dist;
    f.NearEdgeDX = dx;
}
