// The session's transport on ENet over UDP: the only code of the game that knows the network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lobby/protocol.h"
#include "online/transport.h"

struct LobbyTarget;
struct Rendezvous;

// Waits for one player on UDP `port` of every interface (0: a free port, told in `boundPort`).
// A further player who tries to join while one plays is refused.
std::unique_ptr<Transport> HostOnEnet(uint16_t port, uint16_t& boundPort, std::string& error);
// Joins the game hosted at `host` (a name or an address) on UDP `port`.
std::unique_ptr<Transport> JoinOnEnet(const std::string& host, uint16_t port, std::string& error);

// A host that waits for its joiner through a lobby: the lobby gives it a connect code
// (`publicName` lists the game publicly; empty keeps it out of the list).
std::unique_ptr<Transport> HostByCode(uint16_t port, const LobbyTarget& lobby, const std::string& publicName,
                                      std::string& error);
// Joins the game of `code` through the lobby, by whichever path opens first.
std::unique_ptr<Transport> JoinByCode(const LobbyTarget& lobby, const ConnectCode& code, std::string& error);
// The lobby's side of a transport made by HostByCode or JoinByCode (its code, phase and path);
// nullptr for the others.
Rendezvous* MeetingOf(Transport& link);
