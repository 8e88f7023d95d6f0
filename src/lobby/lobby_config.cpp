/*
 * Fills a LobbyOptions from text and reports the first problem as a false return with a message in
 * `error`. ParseLobbyOptions drives this: it applies configuration files first, then the
 * arguments, and both end in SetLobbyOption, which hands numbers to SetNumber and the relay's
 * address to ParseHostPort. Accepted values are written straight into the options, so a later
 * failure leaves them partly changed. ReadTurnSecret is separate and needs the path those options
 * give.
 */
#include "lobby/lobby_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace {

constexpr size_t MaxConfigLineBytes = 1024;
constexpr size_t MaxConfigLines = 1000;
constexpr size_t MaxSecretBytes = 4096;

// from_chars takes bare decimal digits, with no sign or leading space, and reports overflow in
// `ec`. Requiring `at` to reach the end refuses a tail: "7700x" fails although 7700 was read.
// `out` changes only on success.
bool ParseNumber(const std::string& text, uint64_t lowest, uint64_t highest, uint64_t& out) {
    uint64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || at != end || v < lowest || v > highest) return false;
    out = v;
    return true;
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// `highest` must fit in T, because the cast would silently drop higher bits; for the 16-bit Port
// it is 65535. A refused value leaves the field as it was.
template <typename T>
bool SetNumber(T& field, const std::string& key, const std::string& value, uint64_t lowest, uint64_t highest,
               std::string& error) {
    uint64_t v = 0;
    if (!ParseNumber(value, lowest, highest, v)) {
        error = key + " must be a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
        return false;
    }
    field = static_cast<T>(v);
    return true;
}

}  // namespace

const char* const LobbyUsage =
    "usage: korrivan-lobby [--config FILE] [--port PORT] [--bind ADDRESS]\n"
    "                      [--turn HOST:PORT --turn-secret-file FILE] [--relay-seconds N]\n"
    "                      [--max-hosts N] [--max-hosts-per-address N]\n"
    "                      [--lookup-burst N] [--lookup-interval-ms N]\n"
    "                      [--request-burst N] [--request-interval-ms N] [--stats-seconds N]\n"
    "Gives waiting KorrivanRound hosts connect codes and introduces joiners to them (UDP).\n";

bool ParseHostPort(const std::string& text, std::string& host, uint16_t& port) {
    std::string h, p;
    if (!text.empty() && text[0] == '[') {
        // In "[h]:80" the bracket closes at index 2, so the host is one character from index 1 and
        // the port starts at index 4.
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
        h = text.substr(1, close - 1);
        p = text.substr(close + 2);
    } else {
        const size_t colon = text.rfind(':');
        // First and last colon must be the same one. A second colon means an IPv6 address without
        // brackets, whose port could not be told from its last group.
        if (colon == std::string::npos || text.find(':') != colon) return false;
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
    }
    uint64_t n = 0;
    if (h.empty() || h.size() > MaxRelayHostBytes || !ParseNumber(p, 1, 65535, n)) return false;
    // The cast matters: isalnum is undefined for negative values, which a plain char above 127 may
    // be. The colon is let through for bracketed IPv6 hosts.
    for (char c : h)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == ':')) return false;
    host = h;
    port = static_cast<uint16_t>(n);
    return true;
}

bool SetLobbyOption(LobbyOptions& o, const std::string& key, const std::string& value, std::string& error) {
    LobbyLimits& l = o.Limits;
    if (key == "port") return SetNumber(o.Port, key, value, 0, 65535, error);
    if (key == "bind") {
        // Only the length is checked here; OpenSocket finds out whether the text is an address.
        // The comma expression sets the message, then returns false.
        if (value.empty() || value.size() > 64) return error = "bind must be an address", false;
        o.Bind = value;
        return true;
    }
    if (key == "turn") {
        if (!ParseHostPort(value, o.TurnHost, o.TurnPort)) return error = "turn must be HOST:PORT", false;
        return true;
    }
    if (key == "turn-secret-file") {
        if (value.empty()) return error = "turn-secret-file must name a file", false;
        o.TurnSecretFile = value;
        return true;
    }
    if (key == "relay-seconds") return SetNumber(o.RelaySeconds, key, value, 60, 7 * 86400, error);
    if (key == "stats-seconds") return SetNumber(o.StatsSeconds, key, value, 0, 7 * 86400, error);
    if (key == "max-hosts") return SetNumber(l.MaxHosts, key, value, 1, 10000000, error);
    if (key == "max-hosts-per-address") return SetNumber(l.MaxHostsPerAddress, key, value, 1, 10000000, error);
    if (key == "lookup-burst") return SetNumber(l.LookupBurst, key, value, 1, 1000000, error);
    if (key == "lookup-interval-ms") return SetNumber(l.LookupIntervalMs, key, value, 0, 3600000, error);
    if (key == "request-burst") return SetNumber(l.RequestBurst, key, value, 1, 1000000, error);
    if (key == "request-interval-ms") return SetNumber(l.RequestIntervalMs, key, value, 0, 3600000, error);
    error = "unknown setting '" + key.substr(0, 40) + "'";
    return false;
}

bool ReadLobbyConfigFile(const std::string& path, LobbyOptions& o, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot read the configuration " + path + ": " + std::strerror(errno), false;
    std::string line;
    for (size_t number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Blank and comment lines count towards the limit too. Exactly 1000 lines of up to 1024
        // bytes still pass.
        if (number > MaxConfigLines || line.size() > MaxConfigLineBytes)
            return error = where + "the file is longer than a configuration may be", false;
        const std::string text = Trimmed(line);
        // A # starts a comment only at the beginning of a line. In `port = 7700 # x` it belongs to
        // the value, which the number check then refuses.
        if (text.empty() || text[0] == '#') continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos) return error = where + "expected key = value", false;
        if (!SetLobbyOption(o, Trimmed(text.substr(0, equals)), Trimmed(text.substr(equals + 1)), error))
            return error = where + error, false;
    }
    // getline ends the loop at the end of the file and on a read error alike; bad() picks out the
    // error, so a half-read file is not taken as complete.
    if (in.bad()) return error = "cannot read the configuration " + path, false;
    return true;
}

bool ParseLobbyOptions(const std::vector<std::string>& args, LobbyOptions& o, std::string& error) {
    // The file first, wherever --config stands, so that the command line wins.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--config" && !ReadLobbyConfigFile(args[i + 1], o, error)) return false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.Help = true;
            continue;
        }
        // A closing --config without a value is passed over by the first loop's bound and refused
        // here.
        if (a.rfind("--", 0) != 0 || i + 1 >= args.size()) {
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unexpected argument '" + a.substr(0, 40) + "'";
            return false;
        }
        // The next argument is the value even if it begins with dashes: `--port --bind` fails as a
        // bad number.
        const std::string& value = args[++i];
        if (a == "--config") continue;
        if (!SetLobbyOption(o, a.substr(2), value, error)) return false;
    }
    // Unequal means just one of the two is set. Checking after both sources are merged lets the
    // file give one and the command line the other.
    if (o.TurnHost.empty() != o.TurnSecretFile.empty()) {
        error = "--turn and --turn-secret-file go together";
        return false;
    }
    return true;
}

// The checks use the open descriptor, not the path, so the file checked is the file read even if
// the path is replaced meanwhile.
bool ReadTurnSecret(const std::string& path, std::string& secret, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return error = "cannot read the relay's secret file " + path + ": " + std::strerror(errno), false;
    struct stat st {};
    std::string text;
    bool ok = fstat(fd, &st) == 0;
    // The first failing check decides the message. Mode 0640 masked with 077 leaves 040 and is
    // refused; 0600 leaves 0 and passes.
    if (!ok) error = "cannot read the relay's secret file " + path + ": " + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) ok = false, error = "the relay's secret file " + path + " is not a regular file";
    else if ((st.st_mode & 077) != 0)
        ok = false, error = "the relay's secret file " + path + " may be read or changed by others: chmod 600 it";
    else if (st.st_uid != geteuid() && st.st_uid != 0)
        ok = false, error = "the relay's secret file " + path + " belongs to another user";
    else if (st.st_size <= 0 || static_cast<uint64_t>(st.st_size) > MaxSecretBytes)
        ok = false, error = "the relay's secret file " + path + " must hold 1 to 4096 bytes";
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        // read may deliver less than asked, so the next call continues at `got`; an interrupted
        // call is repeated.
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        text.resize(got);
        // coturn's static-auth-secret is one line: the newline an editor adds is not part of it.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.empty()) ok = false, error = "the relay's secret file " + path + " holds no secret";
    }
    close(fd);
    if (ok) secret = std::move(text);
    std::fill(text.begin(), text.end(), '\0');
    return ok;
}
