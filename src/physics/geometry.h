// Small pure helpers of the match code, all in single precision.
#pragma once

#include <cstdint>

#include "physics/player_record.h"

struct GameState;

float MinSingle(float a, float b);
float MaxSingle(float a, float b);
float NonZero(float x);
float DistanceBetween(const PlayerRecord& p, const PlayerRecord& q);
// Bearing from p toward q, whole degrees 0..359 clockwise from straight up.
float AngleBetween(const PlayerRecord& p, const PlayerRecord& q);
// Signed horizontal distance from a to b, the shorter way round unless the stage has side walls.
float WrapDeltaX(const GameState& g, float a, float b);
// Frames of free fall until the fighter's bottom reaches the top of segment s; at least 1.
int16_t FramesToLand(const GameState& g, PlayerRecord fighter, uint8_t s);

// FramesToLand's count for a fall from (y, vy) down to top, worked out without the walk;
// 0 where a rounding of the walk could decide it.
int16_t CountFallFrames(float y, float vy, double top);

// One free fall asked for every floor of a stage pass: in closed form where it can tell,
// else walked once. Each answer equals FramesToLand's: the same steps, and the first of
// them whose bottom reaches the top.
class FallPath {
public:
    int16_t FramesToLand(const GameState& g, const PlayerRecord& fighter, uint8_t s);

private:
    static constexpr int Capacity = 1024;
    bool Started = false;
    float StartY = 0, StartVY = 0;  // compared bit for bit
    float Y = 0;                    // after the last step walked
    int Steps = 0;
    float VY = 0;
    float Deepest[Capacity];         // the largest y so far after each step
};
