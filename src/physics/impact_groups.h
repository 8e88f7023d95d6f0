// The physics starts the drawing's rings ten at a time; the match frame ages them.
#pragma once

#include <cstdint>

#include "state/game_state.h"

// A group is always started whole: all ten slots from firstSlot get the same values and Life 20.
inline void StartImpactGroup(GameState& g, int firstSlot, float x, float y, uint8_t owner, float heading, float power) {
    for (int s = firstSlot; s < firstSlot + 10; ++s) {
        ImpactCircle& c = g.ImpactCircles[s];
        c.CenterX = x;
        c.CenterY = y;
        c.Life = 20;
        c.Owner = owner;
        c.Heading = heading;
        c.Power = power;
    }
}

// One frame of every live ring: a year older, carried along its heading, and marked Shown
// for this frame's drawing (a ring whose Life runs out is drawn once more).
void AgeImpactCircles(GameState& g);
