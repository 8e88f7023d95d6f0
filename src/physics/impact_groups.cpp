#include "physics/impact_groups.h"

#include "physics/numbers.h"

void AgeImpactCircles(GameState& g) {
    for (int i = 0; i < 30; ++i) {
        ImpactCircle& c = g.ImpactCircles[i];
        c.Shown = c.Life != 0;
        if (c.Life == 0) continue;
        const int k = i % 10;
        c.Life = static_cast<uint8_t>(c.Life - 1);
        const double power = c.Power;
        // Each of the ten rings of a group travels at its own fraction of the push.
        c.CenterX = static_cast<float>(c.CenterX + BearingCos(c.Heading) * power * power / 20 / (k + 1));
        c.CenterY = static_cast<float>(c.CenterY + BearingSin(c.Heading) * power * power / 20 / (k + 1));
    }
}
