#include "physics/geometry.h"

#include <cmath>
#include <limits>

#include "game/game_state.h"
#include "physics/numbers.h"

float MinSingle(float a, float b) { return a > b ? b : a; }
float MaxSingle(float a, float b) { return a < b ? b : a; }
float NonZero(float x) { return x == 0 ? 0.01f : x; }

float DistanceBetween(const PlayerRecord& p, const PlayerRecord& q) {
    const float dx = static_cast<float>(static_cast<double>(p.X) - q.X);
    const float dy = static_cast<float>(static_cast<double>(p.Y) - q.Y);
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// atan of a quotient rather than atan2: the 0.01 stand-in for a zero dx decides the
// bearings of fighters that share an x, and play depends on them.
float AngleBetween(const PlayerRecord& p, const PlayerRecord& q) {
    const float dx = NonZero(static_cast<float>(static_cast<double>(p.X) - q.X));
    const double t = std::atan((static_cast<double>(p.Y) - q.Y) / dx);
    const double c = p.X < q.X ? 180 : 0;
    return static_cast<float>(std::fmod(std::nearbyint(t * DegreesPerRadian + 270 + c), 360));
}

// The remainders are floored: a position left of the field (a drift predicted far to the
// left) must still land on the field and give the shorter way round.
float WrapDeltaX(const GameState& g, float a, float b) {
    double d = FlooredMod(std::nearbyint(static_cast<double>(b) + 8), 316) -
               FlooredMod(std::nearbyint(static_cast<double>(a) + 8), 316);
    if (g.SideWalls == 0) {
        if (d > 158)
            d -= 316;
        else if (d < -158)
            d += 316;
    }
    return static_cast<float>(d);
}

int16_t FramesToLand(const GameState& g, PlayerRecord fighter, uint8_t s) {
    const double top = s < MaxSegments ? g.Segments[s].Top : 0;
    int16_t n = 0;
    // The count stops at its limit, so a speed no fall can reach (or a NaN) cannot hang the frame.
    do {
        fighter.VY = static_cast<float>(fighter.VY + 0.06);
        ++n;
        fighter.Y = static_cast<float>(static_cast<double>(fighter.Y) + fighter.VY);
    } while (!(fighter.Y + 8.0 >= top) && n < std::numeric_limits<int16_t>::max());
    return n;
}
