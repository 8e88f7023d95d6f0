// korrivan-lobby's settings: a configuration file of `key = value` lines, then the command
// line's `--key value`, which wins. Both are read with the same keys and the same checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lobby/server.h"

struct LobbyOptions {
    uint16_t Port = 7700;         // 0: any free port (the tests' choice)
    std::string Bind = "::";      // IPv6 and IPv4 both, or one address
    std::string TurnHost;         // empty: no relay to offer
    uint16_t TurnPort = 0;
    std::string TurnSecretFile;
    uint32_t RelaySeconds = 86400;
    uint32_t StatsSeconds = 600;  // how often a line of counts is printed; 0: never
    LobbyLimits Limits;
    bool Help = false;
};

// False with `error` set when an argument, the file or a value is wrong.
bool ParseLobbyOptions(const std::vector<std::string>& args, LobbyOptions& o, std::string& error);
// Applies one `key`'s value as either source gives it.
bool SetLobbyOption(LobbyOptions& o, const std::string& key, const std::string& value, std::string& error);
bool ReadLobbyConfigFile(const std::string& path, LobbyOptions& o, std::string& error);
// Reads the relay's shared secret once. It must be a regular file of the lobby's own user (or
// root) that no group or other user may read; the error never quotes the file.
bool ReadTurnSecret(const std::string& path, std::string& secret, std::string& error);
// "HOST:PORT" or "[IPv6]:PORT".
bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port);

extern const char* const LobbyUsage;
