// The lobby's messages: how a waiting host gets a connect code, how a joiner with the code
// learns where the host is, and how both learn when to start punching through their routers.
//
// One message is one UDP datagram (or, for a later browser page, one binary WebSocket frame):
// nothing in the meaning depends on UDP. Numbers are little-endian; addresses are raw bytes in
// network order. Every message starts with the same header, which no version may change:
//
//   magic "KRLB" (4) | version u16 | kind u8 | request u32
//
// `request` is the asker's number for the request, echoed in the answer so that retries and
// stale answers can be told apart; messages the lobby sends unasked carry 0. Over UDP a game
// asks again until answered: a RegisterHost asked again with the same number from the same
// socket, or a Join from the joiner that got in, is answered as the first time. Then, by kind:
//
//   asked of the lobby                         answered with
//   RegisterHost  endpoints, name              Granted  code, host token, lifetime s, keep-alive s
//   KeepAlive     code, host token, pairing    Alive    seconds left
//   Leave         code, host token             Left     (nothing)
//   Join          code, endpoints              Introduction (to the joiner, and unasked to the host)
//   ListGames     first                        GameList total, first, entries (code, name)
//   RelayRequest  pairing                      RelayCredentials  host, port, user, password, ttl s
//   RelayAddress  pairing, endpoint            PeerRelayAddress  pairing, endpoint (to the asker,
//                                              and unasked to the other side of the pairing)
//   any of them                                Error    reason, detail
//
//   endpoints:    count u8 (<= MaxLocalEndpoints), then each endpoint
//   endpoint:     family u8 (0 none, 4, 6), address (0, 4 or 16 bytes), port u16
//   code:         8 ASCII characters of CodeAlphabet
//   name, text:   length u8, then UTF-8 bytes (a name: <= 24 characters, no control characters;
//                 an empty name keeps the game out of the public list)
//   Introduction: role u8 (1 host, 2 joiner), code, pairing u64, punch-in ms u16, your public
//                 endpoint, the peer's public endpoint, the peer's endpoints, relay offered u8
//   GameList:     total u8, first u8, count u8, then count x (code, name)
//   Error:        reason u8, detail u32 (BadVersion: the lobby's version; RateLimited: ms to wait)
//
// After the fields, a message may carry zero bytes of padding, and requests must: the lobby
// never answers with more bytes than it was sent, but to a sender that proved a host's token or
// a pairing, so a forged source address gains nothing, and a game list holds what fits in the
// ListGames request that asked for it.
// Any other trailing byte, unknown kind or out-of-range count makes the whole message invalid.
//
// The host and the joiner each start sending to the other's endpoints `punch-in` ms after their
// Introduction arrives; the lobby sends both at once, and repeats the host's (with what is left
// of punch-in) until a KeepAlive names the pairing. A code takes one joiner: a host whose joiner
// never gets through leaves and registers again. The pairing is a secret only the two of
// them learn: it proves them to each other and asks the lobby for relay credentials (for
// PairingSeconds). Where they both need the relay, each tells the other its relayed address
// through the lobby (RelayAddress, taken only from the two endpoints introduced, while the host
// is registered), since neither router lets anything else through yet. A public
// endpoint of family 0 means the lobby saw none (a WebSocket peer, where only candidates the
// page gathers would count).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr uint16_t LobbyProtocolVersion = 1;
constexpr size_t LobbyHeaderBytes = 11;
constexpr size_t MaxLobbyMessageBytes = 1200;  // under every path's MTU, IPv6 included
constexpr size_t MaxLocalEndpoints = 4;
constexpr size_t MaxPublicNameChars = 24;
constexpr size_t MaxPublicNameBytes = 4 * MaxPublicNameChars;
constexpr size_t MaxListedGames = 50;
constexpr size_t MaxRelayHostBytes = 253;  // a DNS name's longest
constexpr size_t MaxRelayUserBytes = 64;
constexpr size_t MaxRelayPasswordBytes = 64;
// What a game pads its requests to: the answers of unproven requests (an Introduction with
// IPv6 endpoints is the longest) fit within it.
constexpr size_t LobbyRequestFloorBytes = 160;
constexpr size_t ListRequestBytes = MaxLobbyMessageBytes;

// Crockford's base 32: no I, L, O or U; 32^8 = 2^40 codes.
constexpr std::string_view CodeAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr size_t CodeLength = 8;

enum class LobbyKind : uint8_t {
    RegisterHost = 1,
    KeepAlive,
    Leave,
    Join,
    ListGames,
    RelayRequest,
    RelayAddress,
    Granted = 64,
    Alive,
    Left,
    Introduction,
    GameList,
    RelayCredentials,
    Error,
    PeerRelayAddress,
};

enum class LobbyError : uint8_t {
    BadVersion = 1,  // detail: the lobby's version
    UnknownCode,     // never granted, expired, or its host left
    CodeTaken,       // another joiner came first
    RateLimited,     // detail: milliseconds before the next lookup is allowed
    LobbyFull,
    NoRelay,         // the lobby has no relay to offer, or the pairing is unknown
    BadRequest,      // a well-formed message the lobby will not take (a name with controls)
};

enum class LobbyRole : uint8_t { Host = 1, Joiner };

struct ConnectCode {
    std::array<char, CodeLength> Chars{};
    bool operator==(const ConnectCode&) const = default;
    std::string Text() const { return std::string(Chars.data(), Chars.size()); }
};

struct LobbyEndpoint {
    uint8_t Family = 0;  // 0 none, 4 IPv4 (the first 4 bytes), 6 IPv6
    std::array<uint8_t, 16> Address{};
    uint16_t Port = 0;
    bool operator==(const LobbyEndpoint&) const = default;
};

struct ListedGame {
    ConnectCode Code;
    std::string Name;
    bool operator==(const ListedGame&) const = default;
};

struct LobbyMessage {
    LobbyKind Kind = LobbyKind::KeepAlive;
    uint16_t Version = LobbyProtocolVersion;
    uint32_t Request = 0;
    ConnectCode Code;                    // KeepAlive, Leave, Join, Granted, Introduction
    uint64_t HostToken = 0;              // Granted, KeepAlive, Leave: proves the host
    uint64_t Pairing = 0;                // Introduction, RelayRequest; KeepAlive: the last seen
    std::vector<LobbyEndpoint> Locals;   // RegisterHost, Join; Introduction: the peer's
    std::string Name;                    // RegisterHost: the public name, empty for none
    uint16_t LifetimeSeconds = 0;        // Granted, Alive: how long the code may yet live
    uint16_t KeepAliveSeconds = 0;       // Granted: how often to send KeepAlive
    LobbyRole Role = LobbyRole::Host;    // Introduction
    uint16_t PunchInMs = 0;              // Introduction
    LobbyEndpoint SelfPublic;            // Introduction: the receiver as the lobby sees it
    LobbyEndpoint PeerPublic;            // Introduction
    bool RelayOffered = false;           // Introduction
    uint8_t First = 0;                   // ListGames, GameList
    uint8_t Total = 0;                   // GameList: public games in all (<= MaxListedGames)
    std::vector<ListedGame> Games;       // GameList
    std::string RelayHost;               // RelayCredentials
    uint16_t RelayPort = 0;
    std::string RelayUser;
    std::string RelayPassword;
    uint32_t RelaySeconds = 0;
    LobbyEndpoint Relayed;               // RelayAddress, PeerRelayAddress: a side's address on the relay
    LobbyError Reason = LobbyError::BadRequest;  // Error
    uint32_t Detail = 0;
    uint16_t Padding = 0;  // zero bytes after the fields
    bool operator==(const LobbyMessage&) const = default;
};

enum class LobbyDecode : uint8_t {
    Ok,
    Foreign,     // no lobby header: someone else's datagram
    Oversized,
    OtherVersion,  // a lobby header of another version: only the header was read
    Malformed,
};

// Encodes `m` with exactly m.Padding zero bytes after its fields. Fields beyond their limits
// are cut to them, so whatever is encoded decodes.
std::vector<uint8_t> EncodeLobbyMessage(const LobbyMessage& m);
// A request padded up to LobbyRequestFloorBytes (ListGames: ListRequestBytes), as a game sends it.
std::vector<uint8_t> EncodeLobbyRequest(LobbyMessage m);
// On Ok, `out` holds the message; on OtherVersion its Kind, Version and Request; otherwise
// `out` is untouched.
LobbyDecode DecodeLobbyMessage(const uint8_t* bytes, size_t size, LobbyMessage& out);

// Reads a code as a player types it: any case, spaces and dashes ignored, O read as 0 and
// I or L as 1. False when it is not a code.
bool ParseConnectCode(std::string_view text, ConnectCode& out);
bool ValidConnectCode(const ConnectCode& c);
// A public name a game may show: valid UTF-8, no control characters, 1..24 characters.
bool ValidPublicName(std::string_view name);
// One line a player can read for an error the lobby sent.
const char* DescribeLobbyError(LobbyError reason);
