// What the drawing primitives and the text blending share: coordinates rounded to pixels,
// rows, and four pixels to an operation. For the two surface sources only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/platform/surface.h"

namespace surface_pixels {

// Far beyond any sensible drawing, yet small enough that products of two stay exact.
constexpr double CoordinateLimit = 1 << 24;
constexpr int LastX = SurfaceWidth - 1;
constexpr int LastY = SurfaceHeight - 1;

// std::nearbyint for |v| up to 2^51, without the library call: beyond 1.5 x 2^52 every
// double is whole, so the addition itself rounds halves to even.
inline double NearestWhole(double v) {
    constexpr double Shift = 6755399441055744.0;  // 1.5 x 2^52
    return (v + Shift) - Shift;
}

// Rounds halves to even; false for NaN and infinities, which draw nothing.
inline bool ToPixel(double v, int& out) {
    if (!std::isfinite(v)) return false;
    out = static_cast<int>(NearestWhole(std::clamp(v, -CoordinateLimit, CoordinateLimit)));
    return true;
}

// Whether the AVX2 paths draw: the processor has AVX2 and KORRIVAN_NO_AVX2 is not set. The
// tests set it to run the portable paths too, which processors without AVX2 draw with.
inline bool UseAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool use = __builtin_cpu_supports("avx2") && std::getenv("KORRIVAN_NO_AVX2") == nullptr;
    return use;
#else
    return false;
#endif
}

inline Colour* Row(Surface& s, int y) { return s.Pixels.data() + y * SurfaceWidth; }

// Four pixels per operation (a GCC/Clang vector type): the compiler at -O2 leaves these
// loops scalar, and they run for every fill and whole-picture copy of every frame.
using Pixels4 = Colour __attribute__((vector_size(16)));

inline Pixels4 Load4(const Colour* p) {
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store4(Colour* p, Pixels4 v) { std::memcpy(p, &v, sizeof v); }

}  // namespace surface_pixels
