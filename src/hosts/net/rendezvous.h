// Finding the other player through a lobby by connect code, then the first path through both
// players' routers that opens: direct, punched, or relayed. Everything goes through the one UDP
// socket of the game's ENet host, so the mappings the lobby saw are the ones that play.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/net/udp_endpoint.h"
#include "lobby/protocol.h"

struct _ENetHost;


enum class PathKind : uint8_t {
    None,
    HomeNetwork,    // a local address of the other side: both at one home
    PublicAddress,  // the other side's public address let us in unasked (no router, a forwarded port)
    Punched,        // both sides sent at once, and each router let the other in
    Relay,          // through the TURN server: neither router lets the other in
};
// "direct (same home network)", ...: for the dialog and the terminal.
const char* DescribePath(PathKind path);

// Each step's deadline after the introduction's punch-in time; the whole within 5 s.
constexpr uint32_t DirectMs = 400;
constexpr uint32_t PunchMs = 1600;   // direct and punched together
constexpr uint32_t ConnectMs = 5000;  // with the relay
constexpr uint32_t ProbeEveryMs = 60;

// The datagrams the two sides probe each other with, told from ENet's and the lobby's by
// their magic: "KRPH" | kind u8 | pairing u64 | flags u8. Exactly 14 bytes.
enum class ProbeKind : uint8_t { Probe = 1, Answer = 2 };
constexpr uint8_t ProbeHostPunching = 1;  // the host had begun sending to the joiner
constexpr size_t ProbeBytes = 14;
struct ProbeMessage {
    ProbeKind Kind = ProbeKind::Probe;
    uint64_t Pairing = 0;
    uint8_t Flags = 0;
};
std::vector<uint8_t> EncodeProbe(const ProbeMessage& p);
bool DecodeProbe(const uint8_t* bytes, size_t size, ProbeMessage& out);

struct LobbyTarget {
    std::string Host;
    uint16_t Port = 0;
};
// "HOST:PORT": a name or address, a colon, a port from 1 to 65535.
bool ParseHostPort(const std::string& text, LobbyTarget& out, std::string& error);
// The lobby's HOST:PORT, as --lobby and the settings file give it; the error speaks of the lobby.
bool ParseLobbyTarget(const std::string& text, LobbyTarget& out, std::string& error);

enum class RendezvousStage : uint8_t {
    Asking,      // the lobby has not answered yet
    Waiting,     // a host with its code, waiting for a joiner
    Finding,     // introduced: probing the paths
    Found,       // a path opened: Peer is where the session goes
    Failed,      // Problem says why
};

struct TurnRelay;

// One side's search for the other. Made by StartHostingByCode or StartJoiningByCode, stepped by
// StepRendezvous, fed by the host's intercept (TakeRendezvousDatagram) until the session ends.
struct Rendezvous {
    _ENetHost* Host = nullptr;
    bool IsHost = false;
    UdpEndpoint Lobby;
    RendezvousStage Stage = RendezvousStage::Asking;
    std::string Problem;
    std::string Phase;  // what is being tried, for the dialog
    bool PhaseChanged = false;
    bool CodeTold = false;

    // The lobby's side
    LobbyMessage Ask;   // the request repeated until it is answered
    uint32_t AskedMs = 0;
    uint32_t AskTries = 0;
    uint32_t NextRequest = 1;
    ConnectCode Code;
    uint64_t HostToken = 0;
    uint32_t KeepAliveMs = 0;
    uint32_t NextKeepAliveMs = 0;
    std::vector<LobbyEndpoint> OwnLocals;
    std::string PublicName;

    // The paths
    LobbyMessage Intro;
    uint32_t IntroducedMs = 0;
    uint32_t PunchFromMs = 0;  // when probing starts, on our clock
    uint32_t NextProbeMs = 0;
    std::vector<UdpEndpoint> PeerLocals;
    UdpEndpoint PeerPublic;
    bool HostPunching = false;
    std::vector<UdpEndpoint> Verified;  // sources that proved the pairing: ENet is let in from them
    UdpEndpoint Peer;
    PathKind Path = PathKind::None;
    uint32_t FoundMs = 0;
    uint32_t StartedMs = 0;    // the first request to the lobby
    uint32_t ConnectedMs = 0;  // ENet's connection came up

    TurnRelay* Relay = nullptr;  // made when the direct paths did not open
    bool RelayTold = false;      // the lobby passed our relayed address on
    UdpEndpoint PeerRelayed;     // the other side's, once told
    ~Rendezvous();
};

// A host asks the lobby for a code (`publicName` lists it; empty keeps it out of the list).
bool StartHostingByCode(Rendezvous& r, _ENetHost* host, const LobbyTarget& lobby, const std::string& publicName,
                        uint32_t nowMs, std::string& error);
bool StartJoiningByCode(Rendezvous& r, _ENetHost* host, const LobbyTarget& lobby, const ConnectCode& code,
                        uint32_t nowMs, std::string& error);
// Sends what is due: requests again, keep-alives, probes; moves on past each step's deadline.
void StepRendezvous(Rendezvous& r, uint32_t nowMs);
// A datagram that came to the host's socket: 1 taken here, 0 for ENet (a relayed one's inside
// and the other side's relayed address in its place), -1 dropped (ENet from a source that has
// not proved the pairing).
int TakeRendezvousDatagram(Rendezvous& r, UdpEndpoint& from, uint8_t*& bytes, size_t& size, uint32_t nowMs);
// A host found its joiner: the code goes at once.
void LeaveLobby(Rendezvous& r);
// The host's joiner connected from `peer`: the code goes, and the path is the one it came by.
void TakeHostConnection(Rendezvous& r, UdpEndpoint peer);

// The clock every step of a rendezvous reads: milliseconds of a steady clock.
uint32_t RendezvousClockMs();
// Routes the ENet host's datagrams through TakeRendezvousDatagram (ENet's intercept has no
// argument of its own: a small table finds the rendezvous of a host), until detached. What is
// left for ENet, relayed datagrams unwrapped, then goes through the intercept the host had.
void AttachRendezvous(Rendezvous& r);
void DetachRendezvous(Rendezvous& r);

// The public games a lobby lists, asked on a socket of its own; false and `error` when it
// does not answer within `waitMs`.
bool ListLobbyGames(const LobbyTarget& lobby, std::vector<ListedGame>& games, uint32_t waitMs, std::string& error);

// The local IPv4 addresses of this machine (no loopback), for the other side at one home.
std::vector<LobbyEndpoint> LocalEndpoints(uint16_t port);
