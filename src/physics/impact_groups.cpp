#include "physics/impact_groups.h"

#include <bit>

#include "physics/numbers.h"

void AgeImpactCircles(GameState& g) {
    // The rings of a group share their heading and power: the push along each axis, before
    // each ring's own share of it, is worked out once. The same operations in the same order,
    // so the same bits.
    uint32_t heading = 0, power = 0;
    double pushX = 0, pushY = 0;
    bool known = false;
    for (int i = 0; i < 30; ++i) {
        ImpactCircle& c = g.ImpactCircles[i];
        c.Shown = c.Life != 0;
        if (c.Life == 0) continue;
        const int k = i % 10;
        c.Life = static_cast<uint8_t>(c.Life - 1);
        if (!known || std::bit_cast<uint32_t>(c.Heading) != heading || std::bit_cast<uint32_t>(c.Power) != power) {
            heading = std::bit_cast<uint32_t>(c.Heading);
            power = std::bit_cast<uint32_t>(c.Power);
            const double p = c.Power;
            pushX = BearingCos(c.Heading) * p * p / 20;
            pushY = BearingSin(c.Heading) * p * p / 20;
            known = true;
        }
        // Each of the ten rings of a group travels at its own fraction of the push.
        c.CenterX = static_cast<float>(c.CenterX + pushX / (k + 1));
        c.CenterY = static_cast<float>(c.CenterY + pushY / (k + 1));
    }
}
