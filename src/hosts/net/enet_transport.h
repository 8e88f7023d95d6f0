// The session's transport on ENet over UDP: the only code of the game that knows the network.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/transport.h"

// Waits for one player on UDP `port` of every interface (0: a free port, told in `boundPort`).
// A further player who tries to join while one plays is refused.
std::unique_ptr<Transport> HostOnEnet(uint16_t port, uint16_t& boundPort, std::string& error);
// Joins the game hosted at `host` (a name or an address) on UDP `port`.
std::unique_ptr<Transport> JoinOnEnet(const std::string& host, uint16_t port, std::string& error);
