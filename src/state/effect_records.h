// Effect slots that the physics fills and the drawing animates.
#pragma once

#include <cstdint>

struct ImpactCircle {
    float CenterX = 0;
    float CenterY = 0;
    float Heading = 0;  // degrees clockwise from straight up
    float Power = 0;
    uint8_t Life = 0;   // 0: the slot is free
    uint8_t Owner = 0;
    uint8_t Shown = 0;  // aged by the last match frame, so drawn in it: its last frame (Life 0) too
};

struct WallImpact {
    uint8_t SegmentIndex = 0;
    float ImpactSpeed = 0;
    uint8_t FlashTimer = 0;
};
