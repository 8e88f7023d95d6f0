// The field wraps horizontally: a fighter's centre runs from WrapLeft to WrapRight and is
// moved across when it leaves that range; horizontal distances go the shorter way round.
#pragma once

#include <cmath>

#include "physics/numbers.h"

// The fall's pull: added to a fighter's VY in every frame it is in the air.
constexpr double Gravity = 0.06;
// A fighter is a disc of this radius around (X, Y): its bottom is Y + FighterRadius.
constexpr double FighterRadius = 8;

constexpr double WrapLeft = -8;
constexpr double WrapRight = 308;
constexpr int WrapPeriod = 316;

// A position brought into -8 .. 307 the way the field wraps: rounded halves to even, the
// remainder taking the sign of its left operand. That sign is lost in the + WrapLeft, so
// whole numbers serve wherever they reach.
inline double WrapIntoField(double x) {
    const double shifted = x + (WrapPeriod - WrapLeft);
    if (std::fabs(shifted) < 1073741824.0) return WholeNearest(shifted) % WrapPeriod + WrapLeft;
    return WholeRemainder(RoundHalfEven(shifted), WrapPeriod) + WrapLeft;
}
