#include "physics/geometry.h"

#include <algorithm>
#include <bit>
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
    return static_cast<float>(WholeRemainder(RoundHalfEven(t * DegreesPerRadian + 270 + c), 360));
}

// The remainders keep the sign of their left operand, so a position far left of the field
// (a drift predicted far to the left) is not brought onto it: the computer reads it as it is.
float WrapDeltaX(const GameState& g, float a, float b) {
    double d = WholeRemainder(RoundHalfEven(static_cast<double>(b) + 8), 316) -
               WholeRemainder(RoundHalfEven(static_cast<double>(a) + 8), 316);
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

// The bottom reaches a top first at the first step whose deepest point so far does: the test
// only grows with y, and a NaN (which never passes) stays NaN once it appears.
int16_t FallPath::FramesToLand(const GameState& g, const PlayerRecord& fighter, uint8_t s) {
    const double top = s < MaxSegments ? g.Segments[s].Top : 0;
    const auto reaches = [top](float y) { return y + 8.0 >= top; };
    if (!Started || std::bit_cast<uint32_t>(fighter.Y) != std::bit_cast<uint32_t>(StartY) ||
        std::bit_cast<uint32_t>(fighter.VY) != std::bit_cast<uint32_t>(StartVY)) {
        Started = true;
        StartY = Y = fighter.Y;
        StartVY = VY = fighter.VY;
        Steps = 0;
    }
    if (Steps > 0 && reaches(Deepest[Steps - 1])) {
        const float* first = std::partition_point(Deepest, Deepest + Steps, [&](float y) { return !reaches(y); });
        return static_cast<int16_t>(first - Deepest + 1);
    }
    // Locals, so the walk is not slowed by stores the compiler must assume alias them.
    float y = Y, vy = VY, deepest = Steps > 0 ? Deepest[Steps - 1] : 0;
    int n = Steps;
    bool reached = false;
    while (n < Capacity) {
        vy = static_cast<float>(vy + 0.06);
        y = static_cast<float>(static_cast<double>(y) + vy);
        if (n == 0 || y > deepest) deepest = y;
        Deepest[n++] = deepest;
        if (reaches(y)) {
            reached = true;
            break;
        }
    }
    Y = y;
    VY = vy;
    Steps = n;
    if (reached) return static_cast<int16_t>(n);
    // Longer falls than the path keeps are walked again in full.
    return ::FramesToLand(g, fighter, s);
}
