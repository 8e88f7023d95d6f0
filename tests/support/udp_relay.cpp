// A relay on 127.0.0.1 between a joiner and a host that delays and drops datagrams both ways,
// as a slow, lossy network would. For the two-process tests and the session's measurements.
// usage: korrivan_relay --to PORT [--delay MS] [--jitter MS] [--loss P] [--seed N] [--idle S]
// Prints "relay port N" once it listens; ends after S seconds (default 3) without traffic.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// A datagram waiting for its due time; ToHost is true when it came in on the joiner's socket.
struct Held {
    uint64_t DueMs;
    bool ToHost;
    std::vector<uint8_t> Bytes;
};

uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Port 0 lets the system pick a free port when binding.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

// One thread does everything: each turn of the loop sends what is due, checks for idleness, then
// polls until the next due time and queues what arrives.
int main(int argc, char** argv) {
    unsigned to = 0, delay = 0, jitter = 0, idle = 3;
    double loss = 0;
    unsigned long long seed = 1;
    // Options are read in pairs; an unknown one is skipped with its value, and a last one without
    // a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--to") to = static_cast<unsigned>(std::atoi(v));
        else if (a == "--delay") delay = static_cast<unsigned>(std::atoi(v));
        else if (a == "--jitter") jitter = static_cast<unsigned>(std::atoi(v));
        else if (a == "--loss") loss = std::atof(v);
        else if (a == "--seed") seed = std::strtoull(v, nullptr, 10);
        else if (a == "--idle") idle = static_cast<unsigned>(std::atoi(v));
    }
    // Text that is no number becomes 0 and a negative port wraps to a huge value, so both are
    // refused here.
    if (to == 0 || to > 65535) {
        std::fprintf(stderr, "korrivan_relay: --to PORT is needed\n");
        return 2;
    }
    const int front = socket(AF_INET, SOCK_DGRAM, 0);  // the joiner's side
    const int back = socket(AF_INET, SOCK_DGRAM, 0);   // the host's side
    sockaddr_in any = Loopback(0);
    if (front < 0 || back < 0 || bind(front, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
        bind(back, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        std::perror("korrivan_relay");
        return 1;
    }
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    getsockname(front, reinterpret_cast<sockaddr*>(&bound), &len);
    std::printf("relay port %u\n", ntohs(bound.sin_port));
    // Output to a pipe is buffered, so without the flush a parent process waiting for the port
    // would not see it.
    std::fflush(stdout);

    const sockaddr_in host = Loopback(static_cast<uint16_t>(to));
    sockaddr_in joiner{};
    bool joinerKnown = false;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    std::deque<Held> held;
    uint64_t lastTraffic = NowMs();
    // Larger than any UDP payload, so no datagram is truncated.
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        const uint64_t now = NowMs();
        for (auto it = held.begin(); it != held.end();) {
            if (it->DueMs > now) { ++it; continue; }
            // Sent from the back socket, so the host's replies come to that socket and can be told
            // from the joiner's traffic.
            if (it->ToHost) sendto(back, it->Bytes.data(), it->Bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            else if (joinerKnown) sendto(front, it->Bytes.data(), it->Bytes.size(), 0, reinterpret_cast<sockaddr*>(&joiner), sizeof joiner);
            // Erased whether sent or not: a datagram for a joiner not yet heard from is dropped.
            it = held.erase(it);
        }
        // Only arrivals count as traffic, including those then lost; datagrams still held do not
        // keep the relay alive.
        if (now - lastTraffic > idle * 1000ull) return 0;
        int wait = 100;
        // Sleeps no longer than the nearest due time: 30 ms if one is due in 30, 0 if one is
        // overdue. The cap of 100 keeps the idle check running.
        for (const Held& h : held) wait = std::min<int>(wait, static_cast<int>(h.DueMs > now ? h.DueMs - now : 0));
        // The order matters: index 0 is the joiner's side in the loop below.
        pollfd fds[2] = {{front, POLLIN, 0}, {back, POLLIN, 0}};
        if (poll(fds, 2, wait) <= 0) continue;
        for (int side = 0; side < 2; ++side) {
            if (!(fds[side].revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = recvfrom(fds[side].fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0) continue;
            lastTraffic = NowMs();
            if (side == 0) {
                // Replies go to whoever sent last, so a joiner that comes back on a new port is
                // followed.
                joiner = from;
                joinerKnown = true;
            }
            if (chance(random) < loss) continue;
            // With a delay of 40 and a jitter of 10, a datagram leaves 40 to 50 ms after arrival,
            // so close neighbours can swap places.
            const uint64_t due = lastTraffic + delay + (jitter ? random() % (jitter + 1) : 0);
            held.push_back({due, side == 0, std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
        }
    }
}
