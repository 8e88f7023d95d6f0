// Number rules shared by the match code: halves-to-even rounding into integer fields that
// stop at their limits instead of wrapping, floored remainders and the degree constant.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

constexpr double DegreesPerRadian = 57.29577951308238;

// The unit vector of a bearing, cos and sin of (bearing - 90) degrees.
inline double BearingCos(double bearing) { return std::cos((bearing - 90) / DegreesPerRadian); }
inline double BearingSin(double bearing) { return std::sin((bearing - 90) / DegreesPerRadian); }

// Rounded halves to even, then held inside [lo, hi]; a NaN gives lo.
inline double RoundClamped(double v, double lo, double hi) {
    const double r = std::nearbyint(v);
    if (!(r >= lo)) return lo;
    return r > hi ? hi : r;
}

inline int16_t RoundToInt16(double v) {
    return static_cast<int16_t>(RoundClamped(v, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}

// A remainder that is never negative, whatever the sign of a (for m > 0).
inline double FlooredMod(double a, double m) {
    const double r = std::fmod(a, m);
    return r < 0 ? r + m : r;
}
