// Load for korrivan-lobby on 127.0.0.1, for scripts/measure-lobby: many simulated hosts
// register, then as many joiners join them by code, from several threads, each with a window
// of requests in flight, so that the server's one core and not the client is what limits.
// `--echo` instead answers every datagram with itself: the floor the same client reaches
// against a server that does nothing.
// usage: korrivan_lobby_load --echo
//        korrivan_lobby_load --port PORT [--lobby-pid PID] [--hosts N] [--threads N] [--window N]
//                            [--floor-only]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lobby/protocol.h"
#include "lobby/server.h"

namespace {

constexpr int ResendMs = 300;
constexpr int GiveUpSeconds = 120;

int OpenSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    const int buffer = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    return fd;
}

uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

int Echo() {
    const int fd = OpenSocket();
    std::printf("echo port %u\n", PortOf(fd));
    std::fflush(stdout);
    uint8_t buffer[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t n = sizeof from;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &n);
        if (got > 0) sendto(fd, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), n);
    }
}

// The resident memory of process `pid` in bytes, 0 when it cannot be read.
uint64_t ResidentBytes(long pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return 0;
    char line[256];
    uint64_t kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %lu kB", &kb) == 1) break;
    std::fclose(f);
    return kb * 1024;
}

// Nanoseconds process `pid`'s main thread has run on a processor, 0 when it cannot be read.
uint64_t CpuNs(long pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/schedstat").c_str(), "r");
    if (!f) return 0;
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
    std::fclose(f);
    return ns;
}

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Sends `requests` with at most `window` unanswered at a time, resending what goes
// unanswered; `take` sees each first answer. Returns the seconds it took, or -1.
template <typename Take>
double RunRequests(int fd, uint16_t port, std::vector<LobbyMessage>& requests, size_t window, Take take) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    std::unordered_map<uint32_t, std::pair<size_t, double>> waiting;  // request -> (index, sent at)
    size_t next = 0, answered = 0;
    const double start = Seconds();
    auto send = [&](size_t i) {
        const std::vector<uint8_t> bytes = EncodeLobbyRequest(requests[i]);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        waiting[requests[i].Request] = {i, Seconds()};
    };
    uint8_t buffer[MaxLobbyMessageBytes];
    while (answered < requests.size()) {
        while (next < requests.size() && waiting.size() < window) send(next++);
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ResendMs) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            LobbyMessage m;
            if (n <= 0 || DecodeLobbyMessage(buffer, static_cast<size_t>(n), m) != LobbyDecode::Ok) continue;
            const auto it = waiting.find(m.Request);
            if (it == waiting.end()) continue;
            take(it->second.first, m);
            waiting.erase(it);
            ++answered;
            continue;
        }
        const double now = Seconds();
        if (now - start > GiveUpSeconds) return -1;
        for (auto& [request, sent] : waiting)
            if (now - sent.second > ResendMs / 1000.0) send(sent.first);
    }
    return Seconds() - start;
}

}  // namespace

// Runs `phase(first, end, thread)` over [0, n) split among `threads` threads; the wall seconds
// until all are done, or -1 when one gave up.
template <typename Phase>
double Split(size_t n, size_t threads, Phase phase) {
    std::vector<std::thread> running;
    std::vector<double> took(threads, 0);
    const double start = Seconds();
    for (size_t t = 0; t < threads; ++t)
        running.emplace_back([&, t] { took[t] = phase(n * t / threads, n * (t + 1) / threads, t); });
    for (std::thread& r : running) r.join();
    for (double s : took)
        if (s < 0) return -1;
    return Seconds() - start;
}

int main(int argc, char** argv) {
    uint16_t port = 0;
    size_t hosts = 10000, window = 64, threads = 4;
    long lobbyPid = 0;
    bool floorOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--echo") return Echo();
        if (a == "--floor-only") floorOnly = true;
        else if (a == "--port" && i + 1 < argc) port = static_cast<uint16_t>(std::stoul(argv[++i]));
        else if (a == "--lobby-pid" && i + 1 < argc) lobbyPid = std::stol(argv[++i]);
        else if (a == "--hosts" && i + 1 < argc) hosts = std::stoul(argv[++i]);
        else if (a == "--threads" && i + 1 < argc) threads = std::max<size_t>(1, std::stoul(argv[++i]));
        else if (a == "--window" && i + 1 < argc) window = std::stoul(argv[++i]);
        else {
            std::fprintf(stderr, "korrivan_lobby_load: unexpected argument '%s'\n", argv[i]);
            return 2;
        }
    }
    if (port == 0) {
        std::fprintf(stderr, "korrivan_lobby_load: --port is needed\n");
        return 2;
    }
    std::vector<LobbyMessage> registrations(hosts), joins(hosts);
    for (size_t i = 0; i < hosts; ++i) {
        registrations[i].Kind = LobbyKind::RegisterHost;
        registrations[i].Request = static_cast<uint32_t>(i + 1);
        LobbyEndpoint local;
        local.Family = 4;
        local.Address = {192, 168, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        local.Port = 7777;
        registrations[i].Locals = {local};
    }
    // Each thread's hosts and joiners on sockets of their own, the way separate games would be.
    std::vector<int> hostSockets(threads), joinSockets(threads);
    for (size_t t = 0; t < threads; ++t) hostSockets[t] = OpenSocket(), joinSockets[t] = OpenSocket();
    std::vector<ConnectCode> codes(hosts);
    const uint64_t residentBefore = lobbyPid ? ResidentBytes(lobbyPid) : 0;
    uint64_t cpuBefore = lobbyPid ? CpuNs(lobbyPid) : 0;
    const double registering = Split(hosts, threads, [&](size_t first, size_t end, size_t t) {
        std::vector<LobbyMessage> mine(registrations.begin() + first, registrations.begin() + end);
        return RunRequests(hostSockets[t], port, mine, window, [&](size_t i, const LobbyMessage& m) {
            if (m.Kind == LobbyKind::Granted) codes[first + i] = m.Code;
        });
    });
    if (registering < 0) {
        std::fprintf(stderr, "korrivan_lobby_load: the registrations went unanswered\n");
        return 1;
    }
    uint64_t cpuAfter = lobbyPid ? CpuNs(lobbyPid) : 0;
    std::printf("registrations %zu seconds %.4f per_second %.0f cpu_ns %lu\n", hosts, registering, hosts / registering,
                cpuAfter - cpuBefore);
    if (floorOnly) return 0;
    size_t granted = 0;
    for (const ConnectCode& c : codes) granted += ValidConnectCode(c);
    std::printf("granted %zu\n", granted);
    if (lobbyPid) {
        const uint64_t residentAfter = ResidentBytes(lobbyPid);
        std::printf("resident_before %lu resident_after %lu per_host %.0f\n", residentBefore, residentAfter,
                    double(residentAfter - residentBefore) / double(hosts));
    }
    std::fflush(stdout);

    for (size_t i = 0; i < hosts; ++i) {
        joins[i].Kind = LobbyKind::Join;
        joins[i].Request = static_cast<uint32_t>(i + 1);
        joins[i].Code = codes[i];
        joins[i].Locals = registrations[i].Locals;
    }
    std::vector<size_t> introduced(threads, 0);
    cpuBefore = lobbyPid ? CpuNs(lobbyPid) : 0;
    const double joining = Split(hosts, threads, [&](size_t first, size_t end, size_t t) {
        std::vector<LobbyMessage> mine(joins.begin() + first, joins.begin() + end);
        return RunRequests(joinSockets[t], port, mine, window, [&](size_t, const LobbyMessage& m) {
            introduced[t] += m.Kind == LobbyKind::Introduction;
        });
    });
    if (joining < 0) {
        std::fprintf(stderr, "korrivan_lobby_load: the joins went unanswered\n");
        return 1;
    }
    size_t allIntroduced = 0;
    for (size_t n : introduced) allIntroduced += n;
    cpuAfter = lobbyPid ? CpuNs(lobbyPid) : 0;
    std::printf("joins %zu seconds %.4f per_second %.0f introduced %zu cpu_ns %lu\n", hosts, joining, hosts / joining,
                allIntroduced, cpuAfter - cpuBefore);
    std::printf("host_record_bytes %zu\n", sizeof(WaitingHost));
    for (size_t t = 0; t < threads; ++t) close(hostSockets[t]), close(joinSockets[t]);
    return 0;
}
