#include "ai/computer.h"

#include <cmath>

#include "state/game_state.h"
#include "physics/match_locals.h"
#include "state/random.h"
#include "physics/geometry.h"

namespace {

// Ground speeds of each pattern, pixels per frame.
struct PatternThresholds {
    double CruiseSpeed;   // above it, keep running the way it moves
    double BrakeSpeed;    // above it, press against the motion
    double RetreatSpeed;  // below it, back away from an opponent above
};

constexpr PatternThresholds PatternTable[3] = {
    {0, 20, 15},  // 0 積極的
    {2, 18, 5},   // 1 割と普通
    {20, 8, 2},   // 2 控え目
};

constexpr uint8_t NoEdge = 255;

bool IsOdd(uint8_t forecast) { return forecast % 2 == 1; }

// Direction of an air brake: against the horizontal motion.
uint8_t AgainstMotion(float vx) { return vx > 0 ? ActionLeft : ActionRight; }

// Adding the jump stops at the byte's top, so a long run of additions cannot wrap
// round into a small action with another meaning.
uint8_t AddJump(uint8_t action) { return static_cast<uint8_t>(action > 252 ? 255 : action + ActionJump); }

void KeepUpComMode(PlayerRecord& c) {
    const bool odd = IsOdd(c.LandingForecast);
    if (c.ComMode == ModeAirBrake && c.LandingForecast != 0 && c.FloorBelow != 0) {
        c.ComMode = ModeFree;
    } else if (c.ComMode == ModeAirBrake && c.LandingForecast == 0 && c.FloorBelow == 0) {
        c.ComMode = ModeFree;
    } else if (c.ComMode == ModeJumpToEdge) {
        const bool stillJumping = c.LandingForecast == 0 && c.FloorBelow == 0 && std::fabs(c.VX) > 3 &&
                                  c.NearEdgeDist != NoEdge;
        if (!stillJumping) c.ComMode = ModeSteer;
    } else if (c.ComMode == ModeSteer && c.Ground != 0) {
        c.ComMode = ModeFree;
    } else if (c.ComMode == ModeSteer && std::fabs(c.NearEdgeDist) > 16 && std::fabs(c.NearEdgeDX) < 32 && odd) {
        c.ComMode = ModeFree;
    }
}

// The tap queue: odd presses left, even right, and a press only follows a free frame.
void PlayTapQueue(PlayerRecord& c) {
    if (c.StunTimer == 0 && c.PrevAction == ActionNone) {
        c.Action = c.ComMode % 2 == 1 ? ActionLeft : ActionRight;
        c.ComMode = c.ComMode >= ModeTwoTapsLeft ? static_cast<uint8_t>(c.ComMode - TapQueueStep) : ModeFree;
    } else if (c.StunTimer != 0) {
        c.Action = c.PrevAction;
        c.ComMode = ModeFree;
    } else {
        c.Action = ActionNone;
    }
}

void BehaveOnGround(const GameState& g, PlayerRecord& c, const PlayerRecord& o) {
    const PatternThresholds& t = PatternTable[c.ComPattern < 3 ? c.ComPattern : 2];
    const double vx = c.VX;
    // Worked out only by the rules that look at it.
    const auto towardOpponent = [&] { return WrapDeltaX(g, c.X, o.X); };
    if (vx < -t.CruiseSpeed) c.Action = ActionLeft;
    else if (vx > t.CruiseSpeed) c.Action = ActionRight;
    else if (vx < -t.BrakeSpeed) c.Action = ActionRight;
    else if (vx > t.BrakeSpeed) c.Action = ActionLeft;
    else if (c.PrevAction % ActionJump == ActionLeft) c.Action = ActionLeft;
    else if (c.PrevAction % ActionJump == ActionRight) c.Action = ActionRight;
    else if (IsOdd(c.LandingForecast) || c.Ground != 0) c.Action = towardOpponent() < 0 ? ActionLeft : ActionRight;

    if ((c.Ground != 0 || c.VY < -3) && std::fabs(vx) < t.RetreatSpeed && c.SpawnTimer == 0 &&
        static_cast<double>(o.Y) < static_cast<double>(c.Y) - 10 && !IsOdd(c.LandingForecast)) {
        c.ComMode = ModeBackAway;
        c.Action = towardOpponent() >= 0 ? ActionLeft : ActionRight;
    }
}

// Rules tried in order after the landing and tap-queue rules; the first that applies acts.
void ChooseAction(const GameState& g, PlayerRecord& c, const PlayerRecord& o) {
    const double vx = c.VX;
    const double vy = c.VY;
    const double speedX = std::fabs(vx);
    const bool free = IsFreeMode(c.ComMode);
    const bool ready = c.DashTimer == 0 && c.StunTimer == 0;
    const bool floorNoLanding = c.LandingForecast == 0 && c.FloorBelow != 0;

    // Fast over a floor that it would overshoot: queue taps for a dash or a brake.
    if (speedX >= 5 && vy >= 3 && floorNoLanding && ready) {
        c.ComMode = static_cast<uint8_t>(ModeTwoTapsLeft - c.PrevAction % ActionJump);
        return;
    }
    if (speedX >= 8 && vy >= 0 && floorNoLanding && ready) {
        c.ComMode = static_cast<uint8_t>(ModeTwoTapsLeft - c.PrevAction % ActionJump);
        return;
    }
    if (floorNoLanding && vy >= 5 && c.ComMode != ModeFree && ready && c.ComStrength != 2) {
        c.ComMode = static_cast<uint8_t>(ModeTapRight + c.PrevAction % ActionJump);
        return;
    }

    const double reach = 100.0 - 30.0 * c.ComStrength;
    const double below = static_cast<double>(o.Y) - static_cast<double>(c.Y);
    // The distance's square root last: the other conditions usually settle it.
    if (below >= -5 && below <= 20 && vy < 1 && free && ready && DistanceBetween(c, o) < reach) {
        // Plain positions: across the wrap it charges the long way round.
        if (o.X < c.X) {
            c.Action = ActionLeft;
            c.ComMode = ModeTapLeft;
        } else if (o.X > c.X) {
            c.Action = ActionRight;
            c.ComMode = ModeTapRight;
        }
        return;
    }

    if (free && c.HoldFrames > 10 &&
        (vy < -3 || (speedX < 10 && c.Ground == 0 && c.FloorBelow != 0 && IsOdd(c.LandingForecast)))) {
        c.Action = WrapDeltaX(g, c.X, o.X) <= 0 ? ActionLeft : ActionRight;
        return;
    }

    if (c.Ground == 0 && vx != 0 && (c.LandingForecast == 2 || (c.ComMode <= ModeAirBrake && floorNoLanding)) &&
        !(c.HasCollided != 0 && c.ComStrength == 2)) {
        c.ComMode = ModeAirBrake;
        c.Action = AgainstMotion(c.VX);
        const double drop = static_cast<double>(g.Segments[0].Top) - static_cast<double>(c.Y);
        if (vy > 5 && c.FloorBelow != 0 && drop > 0 && drop <= 50) c.ComMode = vx > 0 ? ModeTwoTapsLeft : ModeTwoTapsRight;
        return;
    }

    if (c.Ground == 0 && c.LandingForecast == 0 && c.NearEdgeDist != NoEdge && vy < 3 && std::trunc(vy) != 50 &&
        (c.ComMode == ModeJumpToEdge || (free && vy >= -3 && std::fabs(c.NearEdgeDist) > 30))) {
        c.ComMode = ModeJumpToEdge;
        c.Action = c.NearEdgeDist > 0 ? ActionRight : ActionLeft;
        if (c.FloorBelow != 0) c.ComMode = ModeFree;
        return;
    }

    if (c.LandingForecast == 0 && vy < 50 && (c.ComMode == ModeSteer || (c.Ground == 0 && vy >= -3 && free))) {
        c.ComMode = ModeSteer;
        c.Action = c.NearEdgeDX > 0 ? ActionRight : ActionLeft;
        const double s = c.Action == ActionLeft ? -1 : 1;
        // Close enough to overshoot: press the other way, unless too slow to matter.
        const bool slowOrWrongWay = (c.FloorBelow == 0 || s * vx < 0) && speedX <= 3;
        if (2 * vx * vx >= std::fabs(c.NearEdgeDX) && vy >= 1 && !slowOrWrongWay)
            c.Action = static_cast<uint8_t>(ActionLeft + ActionRight - c.Action);
        if (c.FloorBelow != 0) c.ComMode = ModeFree;
        return;
    }

    if (c.ComMode != ModeFree) {
        c.Action = c.PrevAction;
        return;
    }

    BehaveOnGround(g, c, o);
}

bool ShieldedFromEndJump(const PlayerRecord& c, const PlayerRecord& o) {
    return c.LandingForecast == 3 && c.Y < o.Y;
}

// Jumps off the ends of the floor stood on, over walls that stopped it, and now and then at random.
void JumpWhileStanding(GameState& g, MatchLocals& m, int p) {
    PlayerRecord& c = g.Players[p];
    const PlayerRecord& o = g.Players[1 - p];
    const int floorIndex = c.Ground - 1;
    if (floorIndex < g.SegmentCount) {
        const StageSegment& f = g.Segments[floorIndex];
        const double ahead = static_cast<double>(c.X) + 2.0 * c.VX;
        if (c.VX <= 0 && ahead < f.Left + 5.0 && !ShieldedFromEndJump(c, o)) {
            c.Action = AddJump(c.Action);
        } else if (c.VX > 0 && ahead > f.Left + f.Width - 5.0 && !ShieldedFromEndJump(c, o)) {
            c.Action = AddJump(c.Action);
        }
    }
    const double r = NextRandom(g);
    if (m.JumpRequest[p] == 1 || static_cast<int>(500 * r) == 1)
        c.Action = static_cast<uint8_t>(c.Action % ActionJump + ActionJump);
}

}  // namespace

void DecideComAction(GameState& g, MatchLocals& m, int p) {
    PlayerRecord& c = g.Players[p];
    const PlayerRecord& o = g.Players[1 - p];

    KeepUpComMode(c);

    if (c.FloorBelow == 1 && IsOdd(c.LandingForecast) && !IsFreeMode(c.ComMode)) {
        c.Action = ActionNone;
        c.ComMode = ModeFree;
    } else if (c.ComMode >= ModeTapLeft && c.ComMode <= LastTapMode) {
        PlayTapQueue(c);
    } else {
        ChooseAction(g, c, o);
    }

    if (c.Ground != 0) JumpWhileStanding(g, m, p);
}
