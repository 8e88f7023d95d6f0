// One fighter: a plain record of numbers that every part of a match reads and writes in place.
#pragma once

#include <cstdint>

// Action's codes: the remainder by ActionJump is the direction, the quotient 1 the jump.
constexpr uint8_t ActionNone = 0;
constexpr uint8_t ActionLeft = 1;
constexpr uint8_t ActionRight = 2;
constexpr uint8_t ActionJump = 3;  // added to a direction
constexpr uint8_t LastAction = ActionJump + ActionRight;

// NearEdge when no floor end is near.
constexpr uint8_t NoNearEdge = 255;

struct PlayerRecord {
    int16_t StartX = 0;
    int16_t StartY = 0;
    uint8_t StartSegment = 0;
    float X = 0;
    float Y = 0;
    float TrailX[10] = {};  // newest at 0
    float TrailY[10] = {};
    float VX = 0;
    float VY = 0;
    float Bearing = 0;      // whole degrees clockwise from straight up
    float Speed = 0;
    uint8_t Ground = 0;     // 0 in the air, else 1 + index of the floor stood on
    uint8_t Action = ActionNone;
    uint8_t PrevAction = 0;
    uint8_t FloorBelow = 0;
    uint8_t NearEdge = 0;   // 2 s left end, 2 s + 1 right end, NoNearEdge none
    float NearEdgeDist = 0;
    float NearEdgeDX = 0;
    int16_t DashTimer = 0;
    uint8_t StunTimer = 0;
    uint8_t HoldFrames = 0;
    int16_t SpawnTimer = 0;
    uint8_t Stocks = 0;
    uint8_t ComMode = 0;
    uint8_t LandingForecast = 0;
    uint8_t WallContact = 0;
    uint8_t ComPattern = 0;
    uint8_t ComStrength = 0;
    int32_t Points = 0;
    int16_t PointsDelta = 0;
    uint8_t PointsDeltaTimer = 0;
    uint8_t HasCollided = 0;
};
