// A relay through a TURN server (RFC 8656) for two players whose routers let neither in: each
// side allocates a relayed address on the server and lets the other side's public address send
// to it, and each sends its datagrams straight to the other's relayed address. So ENet's own
// datagrams need no wrapping on the way out; on the way in the server's Data indications are
// unwrapped before ENet reads them. The messages are libre's STUN codec.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/net/udp_endpoint.h"
#include "lobby/protocol.h"

struct _ENetHost;
struct TurnRelay;

// `peerPublic`: the other side as the lobby saw it; its datagrams come from that address.
TurnRelay* StartTurnRelay(_ENetHost* host, UdpEndpoint peerPublic, uint32_t nowMs);
void StopTurnRelay(TurnRelay* relay);
// The lobby's answer to our RelayRequest: where the server is and the credentials for it.
void TakeRelayCredentials(TurnRelay& relay, const LobbyMessage& credentials, uint32_t nowMs);
// The lobby refused or did not answer: the relay cannot be had, for that reason.
void RelayRefused(TurnRelay& relay, const std::string& why);
// Sends what is due: the allocation's steps again, refreshes, permissions.
void StepTurnRelay(TurnRelay& relay, uint32_t nowMs);
// Empty while all is well; otherwise why the relay cannot be used.
std::string RelayProblem(const TurnRelay& relay);
// Our own relayed address, once allocated (Port 0 before).
UdpEndpoint OwnRelayed(const TurnRelay& relay);
// The other side's relayed address once it was told; Port 0 before.
UdpEndpoint RelayedPeer(const TurnRelay& relay);
void SetRelayedPeer(TurnRelay& relay, UdpEndpoint peer);
// 1: the server's answer, taken; 2: a Data indication from the other side, `bytes` and `size`
// now its inside; 0: not the server's.
int TakeRelayDatagram(TurnRelay& relay, UdpEndpoint from, uint8_t*& bytes, size_t& size, uint32_t nowMs);
