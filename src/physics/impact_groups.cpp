#include "physics/impact_groups.h"

#include <bit>

#include "physics/numbers.h"

void AgeImpactCircles(GameState& g) {
    // The rings of a group share their heading: its unit vector is worked out once.
    uint32_t heading = 0;
    double cosine = 0, sine = 0;
    bool known = false;
    for (int i = 0; i < 30; ++i) {
        ImpactCircle& c = g.ImpactCircles[i];
        c.Shown = c.Life != 0;
        if (c.Life == 0) continue;
        const int k = i % 10;
        c.Life = static_cast<uint8_t>(c.Life - 1);
        if (!known || std::bit_cast<uint32_t>(c.Heading) != heading) {
            heading = std::bit_cast<uint32_t>(c.Heading);
            cosine = BearingCos(c.Heading);
            sine = BearingSin(c.Heading);
            known = true;
        }
        const double power = c.Power;
        // Each of the ten rings of a group travels at its own fraction of the push.
        c.CenterX = static_cast<float>(c.CenterX + cosine * power * power / 20 / (k + 1));
        c.CenterY = static_cast<float>(c.CenterY + sine * power * power / 20 / (k + 1));
    }
}
