/*
 * Resolves a hit between the two fighters: it checks that hits count now, moves the pair apart,
 * trades their speeds, then awards stun and points and starts the impact effect. The order
 * matters, because the push directions come from the separated positions and the scoring reads the
 * traded speeds.
 */
#include "physics/collision.h"

#include <algorithm>
#include <cmath>

#include "state/game_state.h"
#include "physics/geometry.h"
#include "physics/impact_groups.h"
#include "physics/numbers.h"

namespace {

constexpr double ContactDistance = 16;
constexpr int SpawnProtection = 50;
constexpr double KeptShare = 4;       // own speed divided by this
constexpr double MinimumImpulse = 0.3;
constexpr double PointsPerSpeed = 200;

// Pushes the two apart by half the overlap each; fighter 1 sees fighter 0 as it was.
void SeparateFighters(PlayerRecord& a, PlayerRecord& b) {
    const PlayerRecord snapshot = a;
    const double h = std::max(ContactDistance - DistanceBetween(a, b), 0.0) / 2;
    // A WallContact of 1 cancels the sideways push, hence the doubled step: at 10 apart on a level
    // line h is 3, and the free fighter's 6 alone restores 16.
    a.X = static_cast<float>(a.X + 2 * h * BearingCos(AngleBetween(b, a)) * (1 - a.WallContact));
    a.Y = static_cast<float>(a.Y + h * BearingSin(AngleBetween(b, a)));
    b.X = static_cast<float>(b.X + 2 * h * BearingCos(AngleBetween(snapshot, b)) * (1 - b.WallContact));
    b.Y = static_cast<float>(b.Y + h * BearingSin(AngleBetween(snapshot, b)));
}

// The fighter keeps a quarter of its own speed and receives three quarters of the other's,
// directed away from the other.
void ReceiveImpulse(PlayerRecord& f, const PlayerRecord& from) {
    f.Bearing = AngleBetween(from, f);
    const double s = from.Speed / 4.0 * 3;
    const double a = s * BearingSin(f.Bearing);
    const double b = s * BearingCos(f.Bearing);
    // The root gives back the size of s, so Speed holds only the received part, while VX and VY
    // also keep a quarter of the old velocity.
    f.Speed = static_cast<float>(std::sqrt(a * a + b * b));
    f.VX = static_cast<float>(f.VX / KeptShare);
    f.VX = static_cast<float>(f.VX + f.Speed * BearingCos(f.Bearing));
    f.VY = static_cast<float>(f.VY / KeptShare);
    f.VY = static_cast<float>(f.VY + f.Speed * BearingSin(f.Bearing));
    if (f.VY < 0 && f.Ground != 0) f.Ground = 0;  // knocked into the air
}

}  // namespace

void ResolveFighterCollision(GameState& g) {
    PlayerRecord& f0 = g.Players[0];
    PlayerRecord& f1 = g.Players[1];
    if (!(g.StartCountdown < 100)) return;
    if (!(DistanceBetween(f0, f1) <= ContactDistance)) return;
    // Zero only when both spawn timers are at 50 or below; one at 51 already blocks the hit.
    if (std::max(f0.SpawnTimer - SpawnProtection, 0) + std::max(f1.SpawnTimer - SpawnProtection, 0) != 0) return;

    f0.HasCollided = 1;
    f1.HasCollided = 1;
    SeparateFighters(f0, f1);
    // Takes up overlap left by the first pass, as when walls cancelled sideways pushes; does
    // nothing once they are 16 apart.
    SeparateFighters(f0, f1);

    // Fighter 1 must receive fighter 0's speed from before the trade. Speeds 4 and 2 become 1.5
    // and 3; without the copy the 3 would be 1.125.
    const PlayerRecord snapshot = f0;
    ReceiveImpulse(f0, f1);
    ReceiveImpulse(f1, snapshot);

    // A tie counts against fighter 0.
    const int v = f0.Speed >= f1.Speed ? 0 : 1;
    // After the trade the faster fighter is the one who came in slower, so the higher speed marks
    // the victim.
    PlayerRecord& victim = g.Players[v];
    PlayerRecord& striker = g.Players[1 - v];
    // Strengths 0, 1 and 2 give 10, 20 and 30; the cap keeps the cast from wrapping.
    victim.StunTimer = static_cast<uint8_t>(std::min(10 * victim.ComStrength + 10, 255));
    // The 4/3 undoes the three-quarter share, so points are 200 per unit of difference in incoming
    // speed: (3 - 1.5) * 4 / 3 * 200 = 400 for speeds 4 and 2.
    striker.PointsDelta = victim.Speed >= MinimumImpulse
                              ? RoundToInt16((static_cast<double>(victim.Speed) - striker.Speed) * 4 / 3 *
                                             PointsPerSpeed)
                              : int16_t{0};
    striker.Points += striker.PointsDelta;
    striker.PointsDeltaTimer = 100;

    const double d = DistanceBetween(f0, f1);
    const double theta = AngleBetween(f0, f1);
    // Placed midway between the separated fighters.
    StartImpactGroup(g, 0, static_cast<float>(f0.X + d / 2 * BearingCos(theta)),
                     static_cast<float>(f0.Y + d / 2 * BearingSin(theta)), static_cast<uint8_t>(v), victim.Bearing,
                     static_cast<float>(2.0 * victim.Speed));
}
