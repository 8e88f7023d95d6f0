// Small pure helpers of the match code, all in single precision.
#pragma once

#include <cmath>
#include <cstdint>

#include "state/game_state.h"
#include "physics/numbers.h"
#include "state/player_record.h"

float MinSingle(float a, float b);
float MaxSingle(float a, float b);
inline float NonZero(float x) { return x == 0 ? 0.01f : x; }
float DistanceBetween(const PlayerRecord& p, const PlayerRecord& q);
// Bearing from p toward q, whole degrees 0..359 clockwise from straight up.
float AngleBetween(const PlayerRecord& p, const PlayerRecord& q);
// The bearings' formula: atan(slope) in degrees plus 270 and turn (0 or 180), rounded halves
// to even, remainder by 360.
float BearingOfSlope(double slope, double turn);
// atan(slope) in degrees, rounded, where it lies clear of a half degree by far more than any
// library's error; false where it may not, or for a NaN.
bool FindArctangentDegrees(double slope, int& degrees);
// The shorter way round an open stage; a tie at 158 stays as it is.
template <typename Number>
float WrapShorterWay(const GameState& g, Number d) {
    if (g.SideWalls == 0) {
        if (d > 158)
            d -= 316;
        else if (d < -158)
            d += 316;
    }
    return static_cast<float>(d);
}

// Signed horizontal distance from a to b, the shorter way round unless the stage has side walls.
float WrapDeltaXPlain(const GameState& g, float a, float b);

// The same in whole numbers: one rounding each, integer remainders and wrap. A zero
// difference goes the plain way, whose signed zeros say which side each operand lay on.
// Inline, so that distances from one point share its half.
inline float WrapDeltaX(const GameState& g, float a, float b) {
    constexpr double Limit = 1073741824.0;  // 2^30: well inside int32 and the rounding trick
    const double ra = static_cast<double>(a) + 8, rb = static_cast<double>(b) + 8;
    if (!(std::fabs(ra) < Limit && std::fabs(rb) < Limit)) return WrapDeltaXPlain(g, a, b);
    const int32_t d = WholeNearest(rb) % 316 - WholeNearest(ra) % 316;
    return d == 0 ? WrapDeltaXPlain(g, a, b) : WrapShorterWay(g, d);
}
// WrapDeltaX(g, a, b) with a's rounded remainder (a + 8 rounded, % 316) worked out already,
// for |a + 8| below 2^30: one point's distances to a floor's ends and middle share it.
inline float WrapDeltaXFrom(const GameState& g, float a, int32_t aRemainder, float b) {
    const double rb = static_cast<double>(b) + 8;
    if (!(std::fabs(rb) < 1073741824.0)) return WrapDeltaXPlain(g, a, b);
    const int32_t d = WholeNearest(rb) % 316 - aRemainder;
    return d == 0 ? WrapDeltaXPlain(g, a, b) : WrapShorterWay(g, d);
}
// The same for a whole b, whose remainder needs no rounding.
inline float WrapDeltaXToWhole(const GameState& g, float a, int32_t aRemainder, int32_t b) {
    const int32_t d = (b + 8) % 316 - aRemainder;
    return d == 0 ? WrapDeltaXPlain(g, a, static_cast<float>(b)) : WrapShorterWay(g, d);
}

// Frames of free fall until the fighter's bottom reaches the top of segment s; at least 1.
int16_t FramesToLand(const GameState& g, PlayerRecord fighter, uint8_t s);

// FramesToLand's count for a fall from (y, vy) down to top, worked out without the walk;
// 0 where a rounding of the walk could decide it.
int16_t CountFallFrames(float y, float vy, double top);

// The bounds on a fall's roundings from one start, good for every top whose height above the
// field's line (top - 8) is within Reach either way: worked out once, shared by the tops asked.
// BoundFall sets every field; a path's bounds are read only once it has.
struct FallBounds {
    float Y, VY;
    bool Usable;          // a start the closed form can take at all
    double FirstBottom;   // the bottom after the first step
    double Reach;
    double UpperV, UpperG, LowerV, LowerG;  // the widened parabolas
    double A, B;                            // the upper one's root
};
FallBounds BoundFall(float y, float vy, double reach);
// CountFallFrames for a top within the bounds' reach; 0 also for one beyond it.
int16_t CountFallFrames(const FallBounds& b, double top);

// One free fall asked for every floor of a stage pass: in closed form where it can tell,
// else walked once. Each answer equals FramesToLand's: the same steps, and the first of
// them whose bottom reaches the top.
class FallPath {
public:
    int16_t FramesToLand(const GameState& g, const PlayerRecord& fighter, uint8_t s);

private:
    int16_t CountShared(double top);
    int16_t Walk(const GameState& g, const PlayerRecord& fighter, uint8_t s, double top);

    static constexpr int Capacity = 1024;
    bool Started = false;
    float StartY = 0, StartVY = 0;  // compared bit for bit
    double FirstBottom = 0;
    bool Bounded = false;
    FallBounds Bounds;
    bool Known = false;             // the last top asked and its answer
    double KnownTop = 0;
    int16_t KnownCount = 0;
    float Y = 0;                    // after the last step walked
    int Steps = 0;
    float VY = 0;
    float Deepest[Capacity];         // the largest y so far after each step
};
