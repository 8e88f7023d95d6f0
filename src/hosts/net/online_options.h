// What an online session is asked to be (host or join, where, the input delay) and what it
// tells of itself while it starts and plays.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hosts/net/rendezvous.h"

struct Session;

// What a session in a window shows in its dialog, and the dialog's way to give up.
struct OnlineStatus {
    std::string Phase;             // "waiting ...", "connecting ...", "connected", or why it failed
    bool Connected = false;
    std::string Code;              // a host's connect code from the lobby, to read out or copy
    const Session* Live = nullptr;  // while the session plays: its round trip and input delay
    bool Cancel = false;           // set by the dialog: the handshake gives up at its next look
    // It did not start, or the other side ended it: Phase says why, for the dialog to show.
    bool Failed = false;
    bool Quit = false;             // the player quit the game meanwhile: nothing more starts
    std::function<void()> Refresh;  // called while the handshake waits, to keep the window drawn
    // What the session was asked for: the dialog shows it for the next one.
    bool AskedHost = false;
    uint16_t AskedPort = 0;
    std::string AskedAddress;
    uint8_t AskedInputDelay = 2;
};

struct OnlineOptions {
    bool Wanted = false;
    bool Host = false;
    uint16_t Port = 0;       // the host's: 0 takes any free port
    std::string Address;     // the joiner's: the host's name or address
    LobbyTarget Lobby;       // where codes are given and looked up; Host empty: no lobby
    bool ByCode = false;     // the joiner's: Code through the lobby instead of Address
    ConnectCode Code;
    std::string PublicName;  // the host's, through a lobby: listed publicly under it
    uint8_t InputDelay = 2;  // the host's; the joiner plays with it
    OnlineStatus* Status = nullptr;  // the window's dialog, which follows the session
};

// Parses "HOST:PORT", or a connect code (which has no colon).
bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error);
// A code to join by needs a lobby: false and `error` without one.
bool CheckLobbyWanted(const OnlineOptions& o, std::string& error);
