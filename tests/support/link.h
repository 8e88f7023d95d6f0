// Two transports joined in-process, with the faults of a real network on the input lane:
// delay, jitter, loss, duplication and reordering. For the session's tests.
#pragma once

#include <cstdint>
#include <memory>

#include "online/transport.h"

struct LinkConditions {
    uint32_t DelayMs = 0;        // one way, both lanes
    uint32_t JitterMs = 0;       // up to this much more, input lane only
    double Loss = 0;             // input lane only, as are the next two
    double Duplication = 0;
    double Reordering = 0;       // held back by a further DelayMs + JitterMs
    uint64_t Seed = 1;
};

struct LinkEnds {
    std::unique_ptr<Transport> Host;
    std::unique_ptr<Transport> Joiner;
};

// Both ends start connected. Safe to use from two threads, one end each.
LinkEnds MakeLink(const LinkConditions& conditions);
// Stops delivering anything either way, as a pulled cable would; neither end is told.
void CutLink(Transport& end);
