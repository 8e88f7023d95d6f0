// One axis-aligned rectangle of a stage: a floor (Height 1) or a wall (Width 1).
#pragma once

#include <cstdint>

struct StageSegment {
    int16_t Left = 0;
    int16_t Top = 0;
    int16_t Width = 0;
    int16_t Height = 0;
    float SlideSpeed = 0;  // of a pushed wall, pixels per frame
    uint8_t Movable = 0;
};

// No layout has more than five segments; the list is held in place so that a
// GameState copies, compares and snapshots as plain bytes.
constexpr int MaxSegments = 8;
