/*
 * Turns a fighter's Action into one frame of motion and keeps its trail and timers.
 * RunFighterTimers has to come first in a frame, since it clears the DashStarted flag that
 * RunFighterMotion may set. The motion half reads taps and direction, moves the fighter, holds it
 * on its floor or adds gravity, then lets the stage pass correct the result. DashTimer carries
 * both the double-tap windows and the cooldown, told apart by range. Y grows downward, so a jump
 * is a negative VY.
 */
#include "physics/movement.h"

#include <algorithm>
#include <cmath>

#include "state/game_state.h"
#include "physics/geometry.h"
#include "physics/field.h"
#include "physics/impact_groups.h"
#include "physics/match_locals.h"
#include "physics/numbers.h"
#include "physics/stage_collision.h"

namespace {

constexpr double WalkAcceleration = 0.1125;
constexpr double TurningBonus = 0.075;
constexpr double TopSpeed = 7.5;  // also the dash speed
constexpr double JumpSpeed = -3.3;
constexpr int HoldLimit = 40;
constexpr int TapLength = 10;
constexpr double BrakeFactor = 60;
constexpr int DashCooldown = 400;

// A dash when already moving that way, otherwise a brake that stops the fighter dead
// and leaves a cooldown of 60 frames per pixel-per-frame of the speed it had.
void DashOrBrake(PlayerRecord& f, MatchLocals& m, int direction) {
    if (f.VX * direction > 0) {
        f.VX = static_cast<float>(TopSpeed * direction);
        f.DashTimer = DashCooldown;
    } else {
        // Moving right at 3 when dashing left stores 180; above about 6.67 the cap of 400 holds.
        f.DashTimer = RoundToInt16(std::min(-direction * static_cast<double>(f.VX) * BrakeFactor,
                                            static_cast<double>(DashCooldown)));
        f.VX = 0;
    }
    m.DashStarted = 1;
}

// The remainder strips the jump from Action and leaves the direction. With no direction VX is kept
// as it is, on the ground too.
void MoveByDirection(PlayerRecord& f, MatchLocals& m) {
    switch (f.Action % ActionJump) {
        case ActionLeft: {
            const double t = (f.Ground != 0 && f.VX > 0) ? TurningBonus : 0;
            f.VX = static_cast<float>(std::max(f.VX - WalkAcceleration - t, -TopSpeed));
            f.HoldFrames = static_cast<uint8_t>(std::min(f.HoldFrames + 1, HoldLimit));
            // Tested after the walk step, so a fighter that stood still already has VX -0.1125 and
            // dashes instead of braking.
            if (f.DashTimer % 40 != 0 && f.DashTimer < 20) DashOrBrake(f, m, -1);
            // A reversal passes through a standstill: in the air 0.15 becomes 0.0375, then 0.
            if (f.VX > 0 && f.VX < WalkAcceleration) f.VX = 0;
            break;
        }
        case ActionRight: {
            const double t = (f.Ground != 0 && f.VX < 0) ? TurningBonus : 0;
            f.VX = static_cast<float>(std::min(f.VX + WalkAcceleration + t, TopSpeed));
            f.HoldFrames = static_cast<uint8_t>(std::min(f.HoldFrames + 1, HoldLimit));
            if (f.DashTimer % 40 != 0 && f.DashTimer > 40 && f.DashTimer < 60) DashOrBrake(f, m, 1);
            if (f.VX > -WalkAcceleration && f.VX < 0) f.VX = 0;
            break;
        }
        default:
            f.HoldFrames = 0;
            break;
    }
}

void CountDownDashTimer(PlayerRecord& f) {
    // Ending at 200 makes a full cooldown of 400 last 200 frames.
    if (f.DashTimer >= 200) {
        --f.DashTimer;
        // The end of a dash cooldown is 200, not 0: it skips the windows below.
        if (f.DashTimer == 200) f.DashTimer = 0;
    } else {
        f.DashTimer = static_cast<int16_t>(std::max(f.DashTimer - 1, 0));
    }
    // A right tap's window is 49 to 41; counting on below 40 would reach 19 and open the left one.
    if (f.DashTimer == 40) f.DashTimer = 0;
}

}  // namespace

float BearingOfMotion(float vx, float vy) {
    // Level motion, as on every floor: atan(0) is 0, so the formula gives 90 or 270.
    if (vy == 0 && !std::isnan(vx)) return vx > 0 ? 90 : 270;
    return BearingOfSlope(static_cast<double>(vy) / NonZero(vx), vx > 0 ? 180 : 0);
}

void RunFighterTimers(GameState& g, MatchLocals& m, int p) {
    PlayerRecord& f = g.Players[p];

    // Through copies, so that the shift is a few register moves rather than a library memmove.
    float x[10], y[10];
    std::copy(f.TrailX, f.TrailX + 10, x);
    std::copy(f.TrailY, f.TrailY + 10, y);
    std::copy(x, x + 9, f.TrailX + 1);
    std::copy(y, y + 9, f.TrailY + 1);
    m.DashStarted = 0;
    f.TrailX[0] = f.X;
    f.TrailY[0] = f.Y;

    // The subtraction is done in int, so a timer at 0 gives -1 and is held at 0.
    f.SpawnTimer = static_cast<int16_t>(std::max(f.SpawnTimer - 1, 0));
    f.PointsDeltaTimer = static_cast<uint8_t>(std::max(f.PointsDeltaTimer - 1, 0));
    WallImpact& flash = g.WallImpacts[p];
    flash.FlashTimer = static_cast<uint8_t>(std::max(flash.FlashTimer - 1, 0));

}

void RunFighterMotion(GameState& g, MatchLocals& m, int p) {
    PlayerRecord& f = g.Players[p];

    // A short tap, just released, opens a double-tap window: 10 after left, 50 after right.
    if (f.PrevAction % ActionJump != ActionNone && f.Action == ActionNone && f.HoldFrames < TapLength && f.DashTimer < 100)
        f.DashTimer = static_cast<int16_t>((f.PrevAction % ActionJump - ActionLeft) * 40 + 10);

    // Must follow the tap test, which reads the HoldFrames that this call resets on release.
    MoveByDirection(f, m);

    if (m.DashStarted == 1) {
        f.Bearing = f.VX > 0 ? 90.0f : 270.0f;
        // Fighter 0 owns rings 10 to 19, fighter 1 rings 20 to 29. After a brake the power is 0,
        // so they stay in place.
        StartImpactGroup(g, 10 * p + 10, f.X, f.Y, static_cast<uint8_t>(p), f.Bearing, std::fabs(f.VX));
    }

    if (f.Action / ActionJump == 1 && f.Ground != 0) {
        f.VY = static_cast<float>(JumpSpeed);
        f.Ground = 0;
    }

    CountDownDashTimer(f);

    f.X = static_cast<float>(static_cast<double>(f.X) + f.VX);
    f.Y = static_cast<float>(static_cast<double>(f.Y) + f.VY);

    if (f.X < WrapLeft) f.X = static_cast<float>(WrapRight);
    if (f.X > WrapRight) f.X = static_cast<float>(WrapLeft);

    if (f.Ground != 0) {
        // Ground is the segment's index plus one; 0 means airborne.
        const StageSegment& floor = g.Segments[(f.Ground - 1) % MaxSegments];
        f.VY = 0;
        f.Y = static_cast<float>(floor.Top - FighterRadius);
        if (!(f.X >= floor.Left && f.X <= floor.Left + floor.Width)) f.Ground = 0;
    } else {
        f.VY = static_cast<float>(f.VY + Gravity);
    }

    // The stage pass builds these up segment by segment, so they must be reset before it.
    m.WallStruck = 0;
    f.FloorBelow = 0;
    f.NearEdge = NoNearEdge;
    f.NearEdgeDist = 255;
    f.LandingForecast = 0;
    f.WallContact = 0;
    f.StunTimer = static_cast<uint8_t>(std::max(f.StunTimer - 1, 0));
    f.PrevAction = f.Action;
    f.Action = ActionNone;
    m.JumpRequest[p] = 0;

    RunStagePass(g, m, p);

    // Taken after the stage pass, which may have changed VX and VY.
    f.Bearing = BearingOfMotion(f.VX, f.VY);
    f.Speed = static_cast<float>(std::sqrt(static_cast<double>(f.VX) * f.VX + static_cast<double>(f.VY) * f.VY));

    RunFallOutTest(g, p);
}
