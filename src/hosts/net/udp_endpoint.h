// An IPv4 address and port as the paths through routers speak of them.
#pragma once

#include <cstdint>
#include <string>

// Both in host order.
struct UdpEndpoint {
    uint32_t Ip = 0;
    uint16_t Port = 0;
    bool operator==(const UdpEndpoint&) const = default;
};

// "203.0.113.7:7777"
inline std::string FormatEndpoint(const UdpEndpoint& e) {
    return std::to_string(e.Ip >> 24) + "." + std::to_string((e.Ip >> 16) & 255) + "." +
           std::to_string((e.Ip >> 8) & 255) + "." + std::to_string(e.Ip & 255) + ":" + std::to_string(e.Port);
}
