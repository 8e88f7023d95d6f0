// korrivan-lobby: one UDP socket, the lobby's logic, and the clocks. It answers from the socket
// the game talks to, so the game's own router mappings are the ones the introductions name.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lobby/lobby_config.h"
#include "lobby/server.h"

namespace {

constexpr int TickMs = 50;
constexpr int BatchDatagrams = 64;  // read at most this many before the next tick is due

// Set by the signal handler and read by the main loop. A handler may do very little, so it sets
// this flag and leaves the closing and printing to main.
volatile std::sig_atomic_t Stopping = 0;

void Stop(int) { Stopping = 1; }

// Monotonic, so a change of the wall clock neither delays ticks nor bunches them. 12 s and
// 345678901 ns give 12345.
uint64_t SteadyMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec / 1000000);
}

// The kernel's CSPRNG, drawn a pool at a time: one system call per dozens of codes and tokens.
void FillRandom(uint8_t* bytes, size_t n) {
    static uint8_t pool[256];
    // `at` is the next unused byte and `end` the number filled; equal means empty, as at the
    // start. With 10 bytes left and 16 wanted, the loop hands out 10, refills and hands out 6. The
    // pool has no lock, so calls must come from one thread.
    static size_t at = 0, end = 0;
    while (n > 0) {
        if (at == end) {
            const ssize_t got = getrandom(pool, sizeof pool, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                // Codes from anything weaker could be guessed: better no lobby than that.
                std::fprintf(stderr, "korrivan-lobby: the system's random source failed: %s\n", std::strerror(errno));
                std::abort();
            }
            at = 0;
            end = static_cast<size_t>(got);
        }
        const size_t take = std::min(n, end - at);
        std::memcpy(bytes, pool + at, take);
        std::memset(pool + at, 0, take);  // bytes given out are not kept
        at += take;
        bytes += take;
        n -= take;
    }
}

// An IPv4 sender seen through an IPv6 socket arrives as a mapped address. Its last four bytes
// become a Family 4 endpoint, so the lobby sees the same value whichever kind of socket is open.
// Ports are kept in host order.
LobbyEndpoint EndpointOf(const sockaddr_storage& a) {
    LobbyEndpoint e;
    if (a.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
        e.Family = 4;
        std::memcpy(e.Address.data(), &v4.sin_addr, 4);
        e.Port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
        e.Port = ntohs(v6.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
            e.Family = 4;
            std::memcpy(e.Address.data(), v6.sin6_addr.s6_addr + 12, 4);
        } else {
            e.Family = 6;
            std::memcpy(e.Address.data(), v6.sin6_addr.s6_addr, 16);
        }
    }
    return e;
}

// The reverse of EndpointOf. For an IPv4 socket it copies four bytes without looking at e.Family,
// so the caller must leave out IPv6 destinations first, as main's send loop does.
socklen_t SocketAddressOf(const LobbyEndpoint& e, int socketFamily, sockaddr_storage& a) {
    std::memset(&a, 0, sizeof a);
    if (socketFamily == AF_INET) {
        auto& v4 = reinterpret_cast<sockaddr_in&>(a);
        v4.sin_family = AF_INET;
        std::memcpy(&v4.sin_addr, e.Address.data(), 4);
        v4.sin_port = htons(e.Port);
        return sizeof v4;
    }
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(e.Port);
    // The memset has already zeroed the first ten bytes of the mapped form, so two 0xff bytes and
    // the IPv4 address complete it.
    if (e.Family == 4) {
        v6.sin6_addr.s6_addr[10] = 0xff;
        v6.sin6_addr.s6_addr[11] = 0xff;
        std::memcpy(v6.sin6_addr.s6_addr + 12, e.Address.data(), 4);
    } else {
        std::memcpy(v6.sin6_addr.s6_addr, e.Address.data(), 16);
    }
    return sizeof v6;
}

// A socket bound to `bind`; "::" takes IPv4 as well where the system allows it.
int OpenSocket(const std::string& bind, uint16_t port, int& family, std::string& error) {
    sockaddr_storage a{};
    socklen_t size = 0;
    in6_addr v6{};
    in_addr v4{};
    // inet_pton parses numeric addresses and looks up no names, so "localhost" ends in the error
    // below.
    if (inet_pton(AF_INET6, bind.c_str(), &v6) == 1) {
        auto& s = reinterpret_cast<sockaddr_in6&>(a);
        s.sin6_family = AF_INET6;
        s.sin6_addr = v6;
        s.sin6_port = htons(port);
        size = sizeof s;
    } else if (inet_pton(AF_INET, bind.c_str(), &v4) == 1) {
        auto& s = reinterpret_cast<sockaddr_in&>(a);
        s.sin_family = AF_INET;
        s.sin_addr = v4;
        s.sin_port = htons(port);
        size = sizeof s;
    } else {
        error = "bind must be an IPv4 or IPv6 address, not '" + bind.substr(0, 64) + "'";
        return -1;
    }
    family = a.ss_family;
    const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("cannot open a UDP socket: ") + std::strerror(errno);
        return -1;
    }
    if (family == AF_INET6) {
        // This has to precede bind, after which the option can no longer be changed. The result is
        // ignored: if the system refuses, the socket goes on with IPv6 alone.
        const int off = 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    // Room for a burst of registrations while a tick runs.
    const int buffer = 4 << 20;
    // 4 << 20 asks for 4194304 bytes; the kernel may grant less, and the lobby runs with what it
    // gets.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), size) != 0) {
        error = "cannot listen on " + bind + " port " + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// Asks the kernel because a configured port of 0 lets the system choose, and the startup line must
// name the real one. Answers 0 if the query fails.
uint16_t BoundPort(int fd) {
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
    return EndpointOf(a).Port;
}

// Counts only: no code, name or address of anyone goes to the log.
void PrintStats(const LobbyServer& lobby, const LobbyCounters& last, uint32_t seconds) {
    // The counters run from the start of the process, so subtracting the previous snapshot gives
    // the interval's share. The three sizes are the present state.
    const LobbyCounters& c = lobby.Counters;
    std::printf("korrivan-lobby: %zu hosts waiting (%zu listed), %zu pairings; in the last %u s: %llu messages, "
                "%llu hosts registered, %llu joined, %llu expired, %llu rate-limited, %llu dropped\n",
                lobby.Hosts.size(), lobby.PublicGames.size(), lobby.Pairings.size(), seconds,
                static_cast<unsigned long long>(c.Received - last.Received),
                static_cast<unsigned long long>(c.Registered - last.Registered),
                static_cast<unsigned long long>(c.Joined - last.Joined),
                static_cast<unsigned long long>(c.Expired - last.Expired),
                static_cast<unsigned long long>(c.RateLimited - last.RateLimited),
                static_cast<unsigned long long>(c.Dropped - last.Dropped));
    std::fflush(stdout);
}

}  // namespace

// Settings and secret are checked before the socket is opened. The exit status is 2 for wrong
// settings or an unusable secret file and 1 when no socket can be had.
int main(int argc, char** argv) {
    LobbyOptions options;
    std::string error;
    if (!ParseLobbyOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "korrivan-lobby: %s\n%s", error.c_str(), LobbyUsage);
        return 2;
    }
    if (options.Help) {
        std::fputs(LobbyUsage, stdout);
        return 0;
    }
    LobbyServer lobby;
    lobby.Limits = options.Limits;
    lobby.Random = FillRandom;
    if (!options.TurnHost.empty()) {
        lobby.Relay.Host = options.TurnHost;
        lobby.Relay.Port = options.TurnPort;
        lobby.Relay.CredentialSeconds = options.RelaySeconds;
        if (!ReadTurnSecret(options.TurnSecretFile, lobby.Relay.Secret, error)) {
            std::fprintf(stderr, "korrivan-lobby: %s\n", error.c_str());
            return 2;
        }
    }
    int family = 0;
    int fd = OpenSocket(options.Bind, options.Port, family, error);
    // This relies on errno as the failed call left it, so nothing that may change it belongs in
    // between. An address other than "::" is not replaced; its failure is reported.
    if (fd < 0 && options.Bind == "::" && errno == EAFNOSUPPORT) {
        options.Bind = "0.0.0.0";  // a system without IPv6
        fd = OpenSocket(options.Bind, options.Port, family, error);
    }
    if (fd < 0) {
        std::fprintf(stderr, "korrivan-lobby: %s\n", error.c_str());
        return 1;
    }
    struct sigaction stop {};
    stop.sa_handler = Stop;
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    if (lobby.Relay.Host.empty())
        std::printf("korrivan-lobby: listening on %s port %u, no relay\n", options.Bind.c_str(), BoundPort(fd));
    else
        std::printf("korrivan-lobby: listening on %s port %u, relay %s port %u\n", options.Bind.c_str(), BoundPort(fd),
                    lobby.Relay.Host.c_str(), lobby.Relay.Port);
    std::fflush(stdout);

    std::vector<LobbyOutgoing> out;
    uint8_t buffer[MaxLobbyMessageBytes + 1];
    // The first tick is due at once, while the first line of counts waits a full interval.
    uint64_t nextTick = SteadyMs();
    const uint64_t statsMs = options.StatsSeconds * uint64_t{1000};
    uint64_t nextStats = nextTick + statsMs;
    LobbyCounters lastStats;
    uint64_t sendFailures = 0;
    while (!Stopping) {
        const uint64_t now = SteadyMs();
        if (now >= nextTick) {
            TickLobby(lobby, now, out);
            // Counted from `now`, not from the missed deadline, so a stall is followed by one tick
            // instead of a burst of them.
            nextTick = now + TickMs;
        }
        if (statsMs && now >= nextStats) {
            PrintStats(lobby, lastStats, options.StatsSeconds);
            lastStats = lobby.Counters;
            nextStats = now + statsMs;
        }
        pollfd p{fd, POLLIN, 0};
        // Messages left by the tick skip the wait, so they go out in this round. Otherwise the
        // sleep lasts until the next tick: one due in 30 ms gives a timeout of 30. EINTR is no
        // failure; it lets a stop signal through to the Stopping checks.
        if (out.empty() && poll(&p, 1, static_cast<int>(nextTick > now ? nextTick - now : 0)) < 0 && errno != EINTR) {
            std::fprintf(stderr, "korrivan-lobby: poll: %s\n", std::strerror(errno));
            break;
        }
        // The socket does not block, so recvfrom fails and ends the batch once the queue is empty.
        // Under a steady stream the cap lets answers and ticks have their turn, and the rest waits
        // in the kernel's buffer.
        for (int i = 0; i < BatchDatagrams && !Stopping; ++i) {
            sockaddr_storage from{};
            socklen_t fromSize = sizeof from;
            // One byte more than a message may have, so an oversized one is seen as such.
            const ssize_t n = recvfrom(fd, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromSize);
            if (n < 0) break;
            const LobbyEndpoint source = EndpointOf(from);
            if (source.Family == 0 || source.Port == 0) continue;
            // With MSG_TRUNC `n` is the datagram's full length, perhaps beyond the buffer. The min
            // keeps the handler to bytes really stored, so an oversized one shows as
            // MaxLobbyMessageBytes + 1. The clock is read again because `now` dates from before
            // the wait.
            HandleLobbyDatagram(lobby, source, buffer, std::min(static_cast<size_t>(n), sizeof buffer), SteadyMs(),
                                static_cast<int64_t>(std::time(nullptr)), out);
        }
        for (const LobbyOutgoing& o : out) {
            // An IPv4 socket cannot reach this destination; the message is passed over and not
            // counted as a failed send.
            if (family == AF_INET && o.To.Family != 4) continue;
            sockaddr_storage to{};
            const socklen_t toSize = SocketAddressOf(o.To, family, to);
            // One try per message: a failure, such as a full send buffer, is counted and the
            // message dropped, as UDP may lose it anyway.
            if (sendto(fd, o.Bytes.data(), o.Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), toSize) < 0)
                ++sendFailures;
        }
        // Anything left here would be sent again next round and would keep poll from being called,
        // so the loop would spin.
        out.clear();
    }
    close(fd);
    const LobbyCounters& c = lobby.Counters;
    std::printf("korrivan-lobby: stopped after %llu messages: %llu hosts registered, %llu joined, %llu rate-limited, "
                "%llu dropped, %llu answers not sent\n",
                static_cast<unsigned long long>(c.Received), static_cast<unsigned long long>(c.Registered),
                static_cast<unsigned long long>(c.Joined), static_cast<unsigned long long>(c.RateLimited),
                static_cast<unsigned long long>(c.Dropped), static_cast<unsigned long long>(sendFailures));
    return 0;
}
