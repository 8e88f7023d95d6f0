// libFuzzer target for the session's packet decoder: any bytes give a reason to drop them, or a
// packet within the limits that encodes back to exactly the bytes it came from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "online/packets.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "packet decoder fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Packet p;
    p.Token = 0x5a5a5a5a;
    const DecodeResult r = DecodePacket(data, size, p);
    if (r != DecodeResult::Ok) {
        if (p.Token != 0x5a5a5a5a) Fail("a dropped packet changed the output");
        if (r == DecodeResult::Oversized && size <= MaxPacketBytes) Fail("a packet within the limit called oversized");
        return 0;
    }
    if (size > MaxPacketBytes) Fail("an oversized packet decoded");
    if (p.Entries.size() > MaxEntriesPerPacket || p.State.size() > MaxStateBytes) Fail("a count beyond its limit");
    for (const InputEntry& e : p.Entries)
        if (e.Events.size() > MaxEventsPerEntry) Fail("an entry beyond its limit");
    const std::vector<uint8_t> again = EncodePacket(p);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) Fail("a packet does not encode back to its bytes");
    return 0;
}
