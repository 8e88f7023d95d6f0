// What a session needs of the network: datagrams on two lanes to one peer. The ENet
// transport of the platform layer and the in-process link of the tests implement it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Lane : uint8_t {
    Inputs,   // unreliable, unordered: every packet repeats what is not yet acknowledged
    Control,  // reliable and in order
};

enum class LinkStatus : uint8_t {
    Waiting,    // a host with nobody joined yet, or a join not yet answered
    Connected,
    Closed,     // the peer left, refused, or fell silent; Problem() says which
};

struct Datagram {
    Lane Via = Lane::Inputs;
    std::vector<uint8_t> Bytes;
};

// Datagrams a transport dropped before they reached the session.
struct DroppedDatagrams {
    uint64_t Oversized = 0;  // larger than any of the session's
    uint64_t Unbound = 0;    // from the peer's address without the connection's secret
    uint64_t Failed = 0;     // receives that failed
};

struct Transport {
    virtual ~Transport() = default;
    virtual void Send(Lane via, const std::vector<uint8_t>& bytes) = 0;
    // Moves what has arrived to `out`, waiting up to `ms` milliseconds when nothing has.
    virtual void Receive(std::vector<Datagram>& out, uint32_t ms) = 0;
    virtual LinkStatus Status() const = 0;
    virtual std::string Problem() const = 0;
    // Milliseconds of a steady clock, for round trips and silence.
    virtual uint32_t Now() = 0;
    // Connections the transport itself refused before they reached the session (a third peer).
    virtual uint64_t Refused() const { return 0; }
    virtual DroppedDatagrams Dropped() const { return {}; }
    // The host's handshake gave up on its peer: forget it; the next connection takes its place.
    virtual void DropPeer() {}
    // The handshake is done: every further connection is refused.
    virtual void SessionStarted() {}
};
