#include "hosts/net/online_options.h"

#include <charconv>

bool ParseJoinAddress(const std::string& text, OnlineOptions& o, std::string& error) {
    const size_t colon = text.rfind(':');
    unsigned port = 0;
    if (colon == std::string::npos || colon == 0) {
        error = "--join needs HOST:PORT";
        return false;
    }
    const char* first = text.c_str() + colon + 1;
    const char* last = text.c_str() + text.size();
    auto [end, ec] = std::from_chars(first, last, port);
    if (ec != std::errc() || end != last || port < 1 || port > 65535) {
        error = "--join needs a port from 1 to 65535 after the colon";
        return false;
    }
    o.Address = text.substr(0, colon);
    o.Port = static_cast<uint16_t>(port);
    return true;
}
