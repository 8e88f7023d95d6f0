// Addresses and codes the lobby's tests write their messages with.
#pragma once

#include <cstring>

#include "lobby/protocol.h"

inline ConnectCode Code(const char* text) {
    ConnectCode c;
    std::memcpy(c.Chars.data(), text, CodeLength);
    return c;
}

inline LobbyEndpoint V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint16_t port) {
    LobbyEndpoint e;
    e.Family = 4;
    e.Address = {a, b, c, d};
    e.Port = port;
    return e;
}

// 2001:db8:0:PREFIX::LAST, in the documentation range.
inline LobbyEndpoint V6(uint8_t prefix, uint8_t last, uint16_t port) {
    LobbyEndpoint e;
    e.Family = 6;
    e.Address = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, prefix};
    e.Address[15] = last;
    e.Port = port;
    return e;
}
