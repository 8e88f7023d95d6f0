// Number rules shared by the match code: halves-to-even rounding into integer fields that
// stop at their limits instead of wrapping, whole remainders and the degree constant.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "physics/bearing_vectors.h"

constexpr double DegreesPerRadian = 57.29577951308238;

// The unit vector of a bearing, cos and sin of (bearing - 90) degrees. Bearings in play are
// whole degrees 0 to 359 and come from the written-out table: the library's sin and cos are
// chosen per CPU at run time, and two machines of a session must compute the same bits.
inline const BearingVector* WholeBearingVector(double bearing) {
    if (!(bearing >= 0 && bearing < 360)) return nullptr;
    const int whole = static_cast<int>(bearing);
    return whole == bearing ? &WholeBearingVectors[whole] : nullptr;
}
inline double BearingCos(double bearing) {
    const BearingVector* v = WholeBearingVector(bearing);
    return v ? v->Cos : std::cos((bearing - 90) / DegreesPerRadian);
}
inline double BearingSin(double bearing) {
    const BearingVector* v = WholeBearingVector(bearing);
    return v ? v->Sin : std::sin((bearing - 90) / DegreesPerRadian);
}

// std::nearbyint in the default rounding mode, without the library call: below 2^52 adding
// 2^52 leaves no fraction bits, so the addition itself rounds halves to even; the sign keeps -0.
inline double RoundHalfEven(double v) {
    constexpr double Shift = 4503599627370496.0;  // 2^52
    const double a = std::fabs(v);
    if (!(a < Shift)) return std::nearbyint(v);  // already whole, infinite or NaN
    return std::copysign((a + Shift) - Shift, v);
}

// std::nearbyint(v) as an integer, for |v| below 2^31: beyond 1.5 x 2^52 every double is
// whole, so the addition itself rounds halves to even (a -0 comes back as 0).
inline int32_t WholeNearest(double v) {
    constexpr double Shift = 6755399441055744.0;  // 1.5 x 2^52
    return static_cast<int32_t>((v + Shift) - Shift);
}

// std::fmod(a, m) for a whole a, in integers; a zero result keeps the sign of a, as fmod's does.
inline double WholeRemainder(double a, int m) {
    if (std::fabs(a) < 2147483648.0) {
        const auto i = static_cast<int32_t>(a);
        if (i == a) {
            const int32_t r = i % m;
            return r != 0 ? r : std::copysign(0.0, a);
        }
    }
    return std::fmod(a, m);
}

// Rounded halves to even, then held inside [lo, hi]; a NaN gives lo.
inline double RoundClamped(double v, double lo, double hi) {
    const double r = RoundHalfEven(v);
    if (!(r >= lo)) return lo;
    return r > hi ? hi : r;
}

inline int16_t RoundToInt16(double v) {
    return static_cast<int16_t>(RoundClamped(v, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}
