// The datagrams two copies of the game exchange in a session, and their encoding. Every
// decoded packet is fully bounds-checked: the other side, or a stranger, may send anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t ProtocolVersion = 2;
constexpr size_t MaxPacketBytes = 4096;
constexpr size_t MaxEntriesPerPacket = 64;  // waits of input in one packet
constexpr size_t MaxEventsPerEntry = 32;    // input events of one side in one wait
constexpr size_t MaxStateBytes = 2048;      // the encoded GameState the host sends
constexpr size_t MaxHashesPerPacket = 256;  // waits of state hashes in one Hashes packet

enum class PacketType : uint8_t {
    Hello = 1,  // joiner: protocol and fingerprint
    Welcome,    // host: the session's token, input delay, seed and starting state
    Refuse,     // host: a reason, then the link closes
    Inputs,     // either side: input entries by wait, acknowledgement, a state hash
    Ping,
    Pong,
    Delay,      // host: the input delay of waits outside matches
    Bye,        // either side: the session ends (a reason, and the wait of a desync)
    Hashes,     // either side, once the hashes part: its state hash of every wait from FirstWait
};

enum class RefuseReason : uint8_t { Protocol = 1, Fingerprint, Busy, Greeting };
enum class ByeReason : uint8_t { Left = 1, BackToTitle, Desync, Lost };

// One input event as it travels: kind, then a key, menu item or pad, then a pad button.
struct WireEvent {
    uint8_t Kind = 0;
    uint8_t Code = 0;
    uint8_t Button = 0;
    bool operator==(const WireEvent&) const = default;
};

struct InputEntry {
    std::vector<WireEvent> Events;
    bool operator==(const InputEntry&) const = default;
};

struct Packet {
    PacketType Type = PacketType::Ping;
    uint32_t Token = 0;  // the session's; 0 before the host has named one
    // Hello
    uint16_t Protocol = 0;
    uint64_t Fingerprint = 0;
    // Welcome
    uint8_t InputDelay = 0;
    uint64_t Seed = 0;
    std::vector<uint8_t> State;
    // Refuse, Bye
    uint8_t Reason = 0;
    // Inputs: entries for waits FirstWait, FirstWait + 1, ...; the sender holds every entry
    // of the receiver's below AckWait; the chain of state hashes through wait HashWait is Hash
    // (0: none yet).
    uint32_t FirstWait = 0;
    std::vector<InputEntry> Entries;
    uint32_t AckWait = 0;
    uint32_t HashWait = 0;
    uint64_t Hash = 0;
    // Hashes: the state hash after each wait from FirstWait on
    std::vector<uint64_t> Hashes;
    // Ping, Pong: the sender's clock, echoed back; Bye: the wait of a desync
    uint32_t Stamp = 0;
    // Delay
    uint8_t Delay = 0;
};

enum class DecodeResult : uint8_t { Ok, Malformed, Oversized, Foreign };

std::vector<uint8_t> EncodePacket(const Packet& p);
DecodeResult DecodePacket(const uint8_t* bytes, size_t size, Packet& out);
