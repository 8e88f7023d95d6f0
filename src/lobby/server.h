// What korrivan-lobby does with each message, apart from sockets and the wall clock: the tests
// drive it with a virtual clock and their own random bytes. It keeps no game state, only
// waiting hosts, the pairings it made, and how much each source address has asked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lobby/protocol.h"

struct LobbyLimits {
    size_t MaxHosts = 100000;
    size_t MaxHostsPerAddress = 32;
    uint16_t KeepAliveSeconds = 5;
    uint16_t SilenceSeconds = 30;     // a host not heard from for this long is gone
    uint16_t LifetimeSeconds = 1800;  // and none outlives this, kept alive or not
    uint16_t PunchInMs = 150;
    uint16_t PairingSeconds = 120;    // how long the two of a pairing may ask for relay credentials
    uint16_t IntroRepeatMs = 250;     // the host's introduction goes again until it says it has it
    uint8_t IntroRepeats = 4;
    // Code and pairing lookups of one source address: a burst, then one per interval. An IPv6
    // source counts by its /64, which one home holds whole.
    uint32_t LookupBurst = 5;
    uint32_t LookupIntervalMs = 2000;
    // Registrations and list requests of one source address.
    uint32_t RequestBurst = 20;
    uint32_t RequestIntervalMs = 500;
    size_t MaxTrackedSources = 262144;
};

struct LobbyRelay {
    std::string Host;  // empty: no relay to offer
    uint16_t Port = 0;
    std::string Secret;
    uint32_t CredentialSeconds = 86400;
};

struct LobbyOutgoing {
    LobbyEndpoint To;
    std::vector<uint8_t> Bytes;
};

struct LobbyCounters {
    uint64_t Received = 0;
    uint64_t Dropped = 0;  // foreign, malformed, answers, or too small for their answer
    uint64_t Registered = 0;
    uint64_t Joined = 0;
    uint64_t RateLimited = 0;
    uint64_t Expired = 0;
};

struct SourceKey {
    uint8_t Family = 0;
    uint64_t Bits = 0;  // IPv4: the address; IPv6: the /64 prefix
    bool operator==(const SourceKey&) const = default;
};

struct SourceKeyHash {
    size_t operator()(const SourceKey& k) const { return std::hash<uint64_t>()(k.Bits * 0x9e3779b97f4a7c15ull ^ k.Family); }
};

struct EndpointHash {
    size_t operator()(const LobbyEndpoint& e) const {
        uint64_t h = 0xcbf29ce484222325ull ^ e.Family ^ (uint64_t{e.Port} << 8);
        for (uint8_t b : e.Address) h = (h ^ b) * 0x100000001b3ull;
        return static_cast<size_t>(h);
    }
};

struct WaitingHost {
    ConnectCode Code;
    uint64_t Token = 0;
    SourceKey Source;
    LobbyEndpoint RegisteredFrom;
    uint32_t RegisterRequest = 0;
    LobbyEndpoint Public;
    std::array<LobbyEndpoint, MaxLocalEndpoints> Locals{};
    uint8_t LocalCount = 0;
    std::string Name;
    uint64_t RegisteredMs = 0;
    uint64_t ExpiresMs = 0;
    uint64_t PublicOrder = 0;  // 0: not listed
    // Once a joiner came:
    bool Matched = false;
    LobbyEndpoint Joiner;
    std::array<LobbyEndpoint, MaxLocalEndpoints> JoinerLocals{};
    uint8_t JoinerLocalCount = 0;
    uint64_t Pairing = 0;
    uint64_t PairedMs = 0;
    uint64_t NextIntroMs = 0;
    uint8_t IntroRepeatsLeft = 0;
};

struct LobbyPairing {
    ConnectCode Code;
    uint64_t ExpiresMs = 0;
};

struct LobbyServer {
    LobbyLimits Limits;
    LobbyRelay Relay;
    // Fills the bytes from a cryptographically secure source; codes and tokens come from it.
    std::function<void(uint8_t*, size_t)> Random;
    std::unordered_map<uint64_t, WaitingHost> Hosts;                      // by code
    std::set<std::pair<uint64_t, uint64_t>> ExpiryOrder;                  // (expires, code)
    std::map<uint64_t, uint64_t> PublicGames;                             // order -> code
    uint64_t NextPublicOrder = 1;
    std::unordered_map<SourceKey, uint32_t, SourceKeyHash> HostsPerSource;
    // Each endpoint's latest registration, so that a retried one gets its first answer again.
    std::unordered_map<LobbyEndpoint, uint64_t, EndpointHash> LatestRegistration;
    std::vector<uint64_t> IntroPending;                                   // codes whose host may lack its introduction
    std::unordered_map<uint64_t, LobbyPairing> Pairings;                  // by pairing secret
    std::vector<std::pair<uint64_t, uint64_t>> PairingOrder;              // (expires, pairing), oldest first
    size_t PairingOrderStart = 0;
    // Per source: when its lookups and its requests are paid off (a GCRA bucket each).
    std::unordered_map<SourceKey, std::pair<uint64_t, uint64_t>, SourceKeyHash> Sources;
    uint64_t NextSourceSweepMs = 0;
    LobbyCounters Counters;
};

// Takes one datagram from `from` at `nowMs` (a steady clock) and `unixSeconds` (the wall clock,
// for relay credentials); what it answers goes to `out`.
void HandleLobbyDatagram(LobbyServer& s, const LobbyEndpoint& from, const uint8_t* bytes, size_t size, uint64_t nowMs,
                         int64_t unixSeconds, std::vector<LobbyOutgoing>& out);
// Drops what has expired and repeats introductions not yet acknowledged; call it a few times a second.
void TickLobby(LobbyServer& s, uint64_t nowMs, std::vector<LobbyOutgoing>& out);

uint64_t CodeNumber(const ConnectCode& c);
SourceKey SourceOf(const LobbyEndpoint& e);
