#include "physics/geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "state/game_state.h"
#include "physics/field.h"
#include "physics/numbers.h"

float MinSingle(float a, float b) { return a > b ? b : a; }
float MaxSingle(float a, float b) { return a < b ? b : a; }

float DistanceBetween(const PlayerRecord& p, const PlayerRecord& q) {
    const float dx = static_cast<float>(static_cast<double>(p.X) - q.X);
    const float dy = static_cast<float>(static_cast<double>(p.Y) - q.Y);
    return static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

namespace {

// Where the arctangent's whole degrees step: tan of (m + 0.5) degrees less and more a margin,
// for m = 0 to 89, and by the bits of a slope from 2^-7 to 2^7, how many steps lie wholly
// below it. The margin, 1e-7 degrees, is millions of times any library's error in atan or
// tan, so a slope outside every step's band has the same rounded degrees on every machine.
struct ArctangentSteps {
    static constexpr int Count = 90;
    static constexpr int BucketBits = 6;  // of the mantissa: about half a degree a bucket at most
    static constexpr int Shift = 52 - BucketBits;  // a positive double's bits down to its bucket
    static constexpr uint64_t FirstBucket = uint64_t{1023 - 7} << BucketBits;
    static constexpr int Buckets = 14 << BucketBits;
    double Below[Count], Above[Count];
    uint8_t Passed[Buckets];
};

ArctangentSteps MakeArctangentSteps() {
    constexpr double Margin = 1e-7;
    constexpr double RadiansPerDegree = 3.14159265358979323846 / 180;
    ArctangentSteps t{};
    for (int m = 0; m < ArctangentSteps::Count; ++m) {
        t.Below[m] = std::tan((m + 0.5 - Margin) * RadiansPerDegree);
        t.Above[m] = std::tan((m + 0.5 + Margin) * RadiansPerDegree);
    }
    for (int i = 0; i < ArctangentSteps::Buckets; ++i) {
        const double low = std::bit_cast<double>((ArctangentSteps::FirstBucket + i) << ArctangentSteps::Shift);
        int passed = 0;
        while (passed < ArctangentSteps::Count && t.Above[passed] < low) ++passed;
        t.Passed[i] = static_cast<uint8_t>(passed);
    }
    return t;
}

}  // namespace

bool FindArctangentDegrees(double slope, int& degrees) {
    static const ArctangentSteps Steps = MakeArctangentSteps();
    const double a = std::fabs(slope);
    int m;
    if (a < 0x1p-7) {
        m = 0;  // below the first step, 0.5 degrees at 0.0087
    } else if (a < 0x1p7) {
        const uint64_t bucket = (std::bit_cast<uint64_t>(a) >> ArctangentSteps::Shift) - ArctangentSteps::FirstBucket;
        m = Steps.Passed[bucket];
        while (m < ArctangentSteps::Count && a > Steps.Above[m]) ++m;
        if (m < ArctangentSteps::Count && a >= Steps.Below[m]) return false;
    } else if (a >= 0x1p7) {
        m = 90;  // above the last step, 89.5 degrees at 114.6; infinity included
    } else {
        return false;  // NaN
    }
    degrees = slope < 0 ? -m : m;
    return true;
}

float BearingOfSlope(double slope, double turn) {
    int whole;
    if (FindArctangentDegrees(slope, whole)) return static_cast<float>((whole + 270 + static_cast<int>(turn)) % 360);
    const double t = std::atan(slope);
    return static_cast<float>(WholeRemainder(RoundHalfEven(t * DegreesPerRadian + 270 + turn), 360));
}

// atan of a quotient rather than atan2: the 0.01 stand-in for a zero dx decides the
// bearings of fighters that share an x, and play depends on them.
float AngleBetween(const PlayerRecord& p, const PlayerRecord& q) {
    const float dx = NonZero(static_cast<float>(static_cast<double>(p.X) - q.X));
    return BearingOfSlope((static_cast<double>(p.Y) - q.Y) / dx, p.X < q.X ? 180 : 0);
}

// The remainders keep the sign of their left operand, so a position far left of the field
// (a drift predicted far to the left) is not brought onto it: the computer reads it as it is.
float WrapDeltaXPlain(const GameState& g, float a, float b) {
    return WrapShorterWay(g, WholeRemainder(RoundHalfEven(static_cast<double>(b) + 8), 316) -
                                 WholeRemainder(RoundHalfEven(static_cast<double>(a) + 8), 316));
}

int16_t FramesToLand(const GameState& g, PlayerRecord fighter, uint8_t s) {
    const double top = s < MaxSegments ? g.Segments[s].Top : 0;
    int16_t n = 0;
    // The count stops at its limit, so a speed no fall can reach (or a NaN) cannot hang the frame.
    do {
        fighter.VY = static_cast<float>(fighter.VY + Gravity);
        ++n;
        fighter.Y = static_cast<float>(static_cast<double>(fighter.Y) + fighter.VY);
    } while (!(fighter.Y + FighterRadius >= top) && n < std::numeric_limits<int16_t>::max());
    return n;
}

// The walk without walking it. Each walked speed is the last one plus 0.06, rounded to a
// float; each walked position the last one plus the new speed, rounded to a float. So after
// k steps the speed is off vy + 0.06 k by at most k half units of the fastest speed, and the
// position off y + k vy + 0.06 k (k + 1) / 2 by the sum of those plus k half units of the
// farthest position. The count stands where that parabola, widened by the bound, crosses
// the top's height first on the far side of it.
FallBounds BoundFall(float y, float vy, double reach) {
    FallBounds b;
    b.Y = y;
    b.VY = vy;
    b.Usable = std::fabs(y) < 1e5 && std::fabs(vy) < 100;
    const float vy1 = static_cast<float>(vy + Gravity);
    b.FirstBottom = static_cast<float>(static_cast<double>(y) + vy1) + FighterRadius;
    b.Reach = reach;
    const double ay = std::fabs(y), av = std::fabs(vy);
    // Up to the answer the fighter rises at most `rise`, then falls to the top's height at a
    // speed below av + sqrt(0.13 x distance).
    // (Times 10 rather than over 0.1: the double 0.1 is a little more than a tenth, so this
    // is never the smaller.)
    const double rise = vy < 0 ? av * av * 10 + av + 1 : 0;
    const double fastest = av + std::sqrt(0.13 * (reach + ay + rise)) + 1;
    const double farthest = std::max(ay + rise, reach + fastest) + 1;
    // Twice each half unit, and the double sums' own roundings.
    const double hv = fastest * 0x1p-23 + fastest * 0x1p-50;
    const double hy = farthest * 0x1p-23 + farthest * 0x1p-50;
    b.UpperV = vy + hy;
    b.UpperG = Gravity + hv;
    b.LowerV = vy - hy;
    b.LowerG = Gravity - hv;
    b.A = b.UpperG / 2;
    b.B = b.UpperV + b.A;
    return b;
}

int16_t CountFallFrames(const FallBounds& b, double top) {
    constexpr double Longest = 30000;  // short of the walk's own limit
    if (!(b.Usable && std::fabs(top) < 1e5)) return 0;
    // Most asks end at the first step (a fighter on or below the floor asked of): walked.
    if (b.FirstBottom >= top) return 1;
    const double threshold = top - FighterRadius;  // the walk's test, y + FighterRadius >= top, in exact terms
    if (!(std::fabs(threshold) <= b.Reach)) return 0;
    const double y = b.Y;
    const auto upper = [&](double k) { return y + k * b.UpperV + b.UpperG * (k * (k + 1) / 2); };
    // The upper parabola is convex and below the top at step 1: its first step at or past
    // the top follows the larger root. The root only says where to start looking: the steps
    // either side of it are what decide.
    if (upper(1) >= threshold) return 0;  // step 1 did not reach it, but only just
    // Over the plain gravity rather than the widened one: a step off at most, which the
    // steps either side then settle, for no division.
    const double c = y - threshold;
    double k = std::ceil((-b.B + std::sqrt(b.B * b.B - 4 * b.A * c)) * (1 / Gravity));
    if (!(k >= 2 && k <= Longest)) return 0;
    while (k > 2 && upper(k - 1) >= threshold) --k;
    while (upper(k) < threshold) ++k;
    const double lower = y + k * b.LowerV + b.LowerG * (k * (k + 1) / 2);
    return lower >= threshold && k <= Longest ? static_cast<int16_t>(k) : 0;
}

int16_t CountFallFrames(float y, float vy, double top) {
    return CountFallFrames(BoundFall(y, vy, std::fabs(top - FighterRadius)), top);
}

// The bottom reaches a top first at the first step whose deepest point so far does: the test
// only grows with y, and a NaN (which never passes) stays NaN once it appears.
int16_t FallPath::FramesToLand(const GameState& g, const PlayerRecord& fighter, uint8_t s) {
    const double top = s < MaxSegments ? g.Segments[s].Top : 0;
    if (!Started || std::bit_cast<uint32_t>(fighter.Y) != std::bit_cast<uint32_t>(StartY) ||
        std::bit_cast<uint32_t>(fighter.VY) != std::bit_cast<uint32_t>(StartVY)) {
        Started = true;
        StartY = Y = fighter.Y;
        StartVY = VY = fighter.VY;
        Steps = 0;
        const float vy1 = static_cast<float>(StartVY + Gravity);
        FirstBottom = static_cast<float>(static_cast<double>(StartY) + vy1) + FighterRadius;
        Bounded = false;
        Known = false;
    }
    // Floors at one height share their answer.
    if (Known && top == KnownTop) return KnownCount;
    const int16_t n = CountShared(top);
    Known = true;
    KnownTop = top;
    KnownCount = n ? n : Walk(g, fighter, s, top);
    return KnownCount;
}

// The closed form with bounds worked out once for this start and widened when a top lies
// beyond their reach. A first step that reaches the top is the walk's whole answer.
int16_t FallPath::CountShared(double top) {
    if (FirstBottom >= top) return 1;
    const double reach = std::fabs(top - FighterRadius);
    if (!Bounded || !(reach <= Bounds.Reach)) {
        Bounds = BoundFall(StartY, StartVY, Bounded ? std::max(reach, Bounds.Reach) : reach);
        Bounded = true;
    }
    return CountFallFrames(Bounds, top);
}

int16_t FallPath::Walk(const GameState& g, const PlayerRecord& fighter, uint8_t s, double top) {
    const auto reaches = [top](float y) { return y + FighterRadius >= top; };
    if (Steps > 0 && reaches(Deepest[Steps - 1])) {
        const float* first = std::partition_point(Deepest, Deepest + Steps, [&](float y) { return !reaches(y); });
        return static_cast<int16_t>(first - Deepest + 1);
    }
    // Locals, so the walk is not slowed by stores the compiler must assume alias them.
    float y = Y, vy = VY, deepest = Steps > 0 ? Deepest[Steps - 1] : 0;
    int n = Steps;
    bool reached = false;
    while (n < Capacity) {
        vy = static_cast<float>(vy + Gravity);
        y = static_cast<float>(static_cast<double>(y) + vy);
        if (n == 0 || y > deepest) deepest = y;
        Deepest[n++] = deepest;
        if (reaches(y)) {
            reached = true;
            break;
        }
    }
    Y = y;
    VY = vy;
    Steps = n;
    if (reached) return static_cast<int16_t>(n);
    // Longer falls than the path keeps are walked again in full.
    return ::FramesToLand(g, fighter, s);
}
