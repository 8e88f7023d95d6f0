#include "physics/stage_collision.h"

#include <algorithm>
#include <cmath>

#include "game/game_state.h"
#include "physics/match_locals.h"
#include "physics/field.h"
#include "physics/geometry.h"
#include "physics/impact_groups.h"
#include "physics/numbers.h"

namespace {

constexpr double Radius = 8;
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

// A position brought into -8 .. 307 the way the field wraps.
double WrappedX(double x) { return WholeRemainder(RoundHalfEven(x + (WrapPeriod - WrapLeft)), WrapPeriod) + WrapLeft; }

void MoveWall(GameState& g, StageSegment& seg) {
    if (seg.SlideSpeed < 0)
        seg.SlideSpeed = static_cast<float>(std::min(seg.SlideSpeed + SlideDecay, 0.0));
    else
        seg.SlideSpeed = static_cast<float>(std::max(seg.SlideSpeed - SlideDecay, 0.0));
    if (seg.Width != 1) return;
    seg.Left = RoundToInt16(seg.Left + static_cast<double>(seg.SlideSpeed));
    if (g.SideWalls == 0) {
        if (seg.Left < -8) seg.Left = 308;
        if (seg.Left > 308) seg.Left = -8;
    }
}

void TestFloor(GameState& g, MatchLocals& m, int p, uint8_t s, FallPath& fall) {
    PlayerRecord& f = g.Players[p];
    const StageSegment& seg = g.Segments[s];
    const double b0 = static_cast<double>(f.Y) - f.VY + Radius;
    const double b1 = static_cast<double>(f.Y) + f.VY + Radius;
    // One-way floors: the bottom must have been at or above the top before the move.
    if (b0 <= seg.Top && b1 >= seg.Top && f.VY != 0) {
        const double cx = (seg.Top - static_cast<double>(f.Y) - Radius) / f.VY * f.VX + f.X;
        if (seg.Left <= cx && cx <= seg.Left + seg.Width) {
            f.Ground = static_cast<uint8_t>(s + 1);
            FlashSegment(g.WallImpacts[p], s, f.VY);
            f.VY = 0;
        }
    }
    const double nextX = static_cast<double>(f.X) + f.VX;
    if (seg.Left < nextX && nextX < seg.Left + seg.Width && f.Y + Radius <= seg.Top) f.FloorBelow = 1;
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
        double w = WrappedX(f.X);
        if (outerWall) w = f.X > 300 ? f.X - 316.0 : f.X;
        if (!(w + speed > left && w - Radius < left)) return;
        const double cy = (std::fabs(f.X - left) - Radius) / (-vx) * f.VY + f.Y;
        if (!(cy + Radius > seg.Top && cy < seg.Top + seg.Height)) return;
        if (vx >= -FastBounce)
            f.X = static_cast<float>(left + WallMargin);
        else  // mirrored out by the depth it had entered
            f.X = static_cast<float>(WrappedX(std::fabs(left - w + 8) + left + 8));
        f.VX = static_cast<float>(speed);
        FinishWallStrike(g, m, p, s, -std::fabs(f.VX) / 2, -std::fabs(f.VX));
    } else if (vx > 0) {
        double w = WrappedX(f.X);
        if (outerWall) w = f.X < 0 ? f.X + 316.0 : f.X;
        if (!(w - speed < left && w + Radius > left)) return;
        const double cy = (std::fabs(left - f.X) - Radius) / vx * f.VY + f.Y;
        if (!(cy + Radius >= seg.Top && cy <= seg.Top + seg.Height)) return;
        if (vx <= FastBounce)
            f.X = static_cast<float>(left - WallMargin);
        else
            f.X = static_cast<float>(WrappedX(left - std::fabs(left - w - 8) - 8));
        f.VX = static_cast<float>(-speed);
        FinishWallStrike(g, m, p, s, std::fabs(f.VX) / 2, -static_cast<double>(f.VX));
    }
}

void TestWallEnds(PlayerRecord& f, const StageSegment& seg) {
    if (!(f.X - Radius <= seg.Left && seg.Left <= f.X + Radius)) return;
    const double x = f.X, y = f.Y, vx = f.VX, vy = f.VY;
    const double top = seg.Top;
    if (y + 8 + vy >= top && y - vy <= top && vy >= 0 && std::fabs(vy) < std::fabs(vx)) {
        f.VY = 0;  // glancing over the top end
    } else if (y >= top && y - vy + 8 <= top && std::fabs(vy) < std::fabs(vx) && RoundHalfEven(vy) != 0) {
        f.VY = static_cast<float>(-vy / WallEndDamping);
    } else if (y + 8 >= top && y - 8 <= top + seg.Height && std::fabs(vy) >= std::fabs(vx) &&
               RoundHalfEven(vy) != 0) {
        if (std::floor(x) < seg.Left) f.X = static_cast<float>(x - std::fabs(vx) - 1);
        if (std::floor(f.X) >= seg.Left) f.X = static_cast<float>(f.X + std::fabs(vx) + 1);
    }
}

// The forecast's landing rule for the predicted landing x px over a floor from L to R at
// height T, in the number type px comes in.
template <typename Number>
uint8_t ForecastLanding(const PlayerRecord& f, Number px, Number L, Number R, double T, double vx) {
    if (f.Y + 8.0 <= T && L < px && px < R && f.LandingForecast != 3)
        return f.Y + 16.0 <= T && f.Ground != 0 ? 3 : 1;
    if (px < L && f.X + 8.0 > R && f.Y + 8.0 <= T && vx < 0 && f.LandingForecast == 0) return 2;
    if (px + 16 > R && f.X - 8.0 < L && f.Y + 8.0 <= T && vx > 0 && f.LandingForecast == 0) return 2;
    return f.LandingForecast;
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
    f.Action = 0;
    f.PrevAction = 0;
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

    // A weaker computer fighter that has been hit guesses its drift with a crude formula.
    const int k = f.HasCollided * f.ComStrength;
    const double crude = 4 * vx * vx + 2 * vx;
    if (k == 0 || (k == 1 && f.VY > 1.5))
        m.Drift = static_cast<float>(fall.FramesToLand(g, f, s) * vx);
    else
        m.Drift = static_cast<float>(crude);

    // A zero remainder's sign is lost in the - 8, so whole numbers serve wherever they reach;
    // there the landing rule compares them as whole numbers too, without a conversion back.
    const double toWrap = m.Drift + static_cast<double>(f.X) + 324;
    if (std::fabs(toWrap) < 1073741824.0)
        f.LandingForecast = ForecastLanding<int>(f, WholeNearest(toWrap) % 316 - 8, seg.Left, seg.Left + seg.Width, T, vx);
    else
        f.LandingForecast = ForecastLanding(f, WholeRemainder(RoundHalfEven(toWrap), 316) - 8.0, L, R, T, vx);

    const float landing = static_cast<float>(m.Drift + static_cast<double>(f.X));
    const float dL = WrapDeltaX(g, landing, static_cast<float>(L));
    const float dR = WrapDeltaX(g, landing, static_cast<float>(R));
    const float mid = WrapDeltaX(g, landing, static_cast<float>(L + seg.Width / 2.0));
    if (static_cast<double>(f.Y) + f.VY < T &&
        (f.NearEdge == 255 || (std::fabs(dR) >= std::fabs(dL) && std::fabs(f.NearEdgeDist) >= std::fabs(dL)))) {
        f.NearEdge = static_cast<uint8_t>(2 * s);
        f.NearEdgeDist = dL;
        f.NearEdgeDX = mid;
    }
    if (f.Y + 8.0 < T &&
        (f.NearEdge == 255 || (std::fabs(dR) < std::fabs(dL) && std::fabs(f.NearEdgeDist) >= std::fabs(dR)))) {
        f.NearEdge = static_cast<uint8_t>(2 * s + 1);
        f.NearEdgeDist = dR;
        f.NearEdgeDX = mid;
    }
}
