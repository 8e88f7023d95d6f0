/*
 * Turns the text of a join request into a connect code or a host and port, told apart by the
 * colon, and separately checks that a code has a lobby.
 */
#include "hosts/net/online_options.h"

bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error) {
    if (text.find(':') == std::string::npos) {
        o.ByCode = ParseConnectCode(text, o.Code);
        if (!o.ByCode) error = "--join needs HOST:PORT or a connect code of 8 letters and digits";
        return o.ByCode;
    }
    LobbyTarget at;
    if (!ParseHostPort(text, at, error)) {
        // The reason already in error is read before the assignment replaces it.
        error = "--join needs HOST:PORT, " + error;
        return false;
    }
    o.Address = at.Host;
    o.Port = at.Port;
    o.ByCode = false;
    return true;
}

bool CheckLobbyWanted(const OnlineOptions& o, std::string& error) {
    if (o.ByCode && o.Lobby.Host.empty()) {
        error = "joining by code needs a lobby: --lobby HOST:PORT, or lobby = HOST:PORT in the settings";
        return false;
    }
    return true;
}
