// libFuzzer target for the lobby's message decoder, which korrivan-lobby runs on whatever
// reaches its port: any bytes give a reason to drop them, or a message within the limits that
// encodes back to exactly the bytes it came from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lobby/protocol.h"

namespace {

void Fail(const char* what) {
    std::fprintf(stderr, "lobby decoder fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LobbyMessage m;
    m.Request = 0x5a5a5a5a;
    const LobbyDecode r = DecodeLobbyMessage(data, size, m);
    if (r == LobbyDecode::OtherVersion) {
        if (m.Version == LobbyProtocolVersion) Fail("our own version called another");
        return 0;
    }
    if (r != LobbyDecode::Ok) {
        if (m.Request != 0x5a5a5a5a) Fail("a dropped message changed the output");
        if (r == LobbyDecode::Oversized && size <= MaxLobbyMessageBytes) Fail("a message within the limit called oversized");
        return 0;
    }
    if (size > MaxLobbyMessageBytes) Fail("an oversized message decoded");
    if (m.Locals.size() > MaxLocalEndpoints || m.Games.size() > MaxListedGames || m.Name.size() > MaxPublicNameBytes ||
        m.RelayHost.size() > MaxRelayHostBytes || m.RelayUser.size() > MaxRelayUserBytes ||
        m.RelayPassword.size() > MaxRelayPasswordBytes)
        Fail("a field beyond its limit");
    for (const ListedGame& g : m.Games)
        if (!ValidConnectCode(g.Code) || g.Name.size() > MaxPublicNameBytes) Fail("a listed game beyond its limits");
    const std::vector<uint8_t> again = EncodeLobbyMessage(m);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) Fail("a message does not encode back to its bytes");
    return 0;
}
