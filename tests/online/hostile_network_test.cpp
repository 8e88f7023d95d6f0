// Two copies of the game as two processes on 127.0.0.1 while strangers send what they like:
// datagrams of any size, connections that never greet or greet wrongly, damaged, replayed and
// (as root, which raw sockets need) forged ones from the players' own addresses. Nothing of it
// ends a session or keeps a real joiner out.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A process of the game, its output into files; killed at the end of the test however it ends.
struct Game {
    pid_t Pid = -1;
    Game(const std::vector<std::string>& args, const std::string& out, const std::string& err) {
        Pid = fork();
        if (Pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char*> argv;
            std::string game = KORRIVAN_BINARY;
            argv.push_back(game.data());
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(game.c_str(), argv.data());
            _exit(127);
        }
    }
    // The exit code, or -1 when it has not ended within `seconds`.
    int Wait(int seconds) {
        for (int i = 0; i < seconds * 20 && Pid > 0; ++i) {
            int status = 0;
            if (waitpid(Pid, &status, WNOHANG) == Pid) {
                Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }
    ~Game() {
        if (Pid > 0) {
            kill(Pid, SIGKILL);
            waitpid(Pid, nullptr, 0);
        }
    }
};

// The UDP port a process has bound, from /proc (0 until it has one).
uint16_t UdpPortOf(pid_t pid) {
    std::vector<std::string> inodes;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    if (DIR* d = opendir(fds.c_str())) {
        while (dirent* e = readdir(d)) {
            char target[64] = {};
            if (readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:[", 8) == 0)
                inodes.emplace_back(target + 8, std::strlen(target) - 9);
        }
        closedir(d);
    }
    std::istringstream udp(ReadTextFile("/proc/net/udp"));
    for (std::string line; std::getline(udp, line);) {
        std::istringstream f(line);
        std::string slot, local, remote, state, queues, timer, retr, uid, timeout, inode;
        f >> slot >> local >> remote >> state >> queues >> timer >> retr >> uid >> timeout >> inode;
        for (const std::string& i : inodes)
            if (i == inode) return static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16));
    }
    return 0;
}

struct Sender {
    int Plain = socket(AF_INET, SOCK_DGRAM, 0);
    int Raw = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);  // -1 without root
    ~Sender() {
        close(Plain);
        if (Raw >= 0) close(Raw);
    }
    void To(uint16_t port, const std::vector<uint8_t>& bytes) const {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(Plain, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    // As if from 127.0.0.1:`from`: an IPv4 header and a UDP header of its own making.
    void Forged(uint16_t from, uint16_t port, const std::vector<uint8_t>& bytes) const {
        if (Raw < 0) return;
        std::vector<uint8_t> packet(sizeof(iphdr) + sizeof(udphdr) + bytes.size());
        auto* ip = reinterpret_cast<iphdr*>(packet.data());
        ip->version = 4;
        ip->ihl = 5;
        ip->ttl = 64;
        ip->protocol = IPPROTO_UDP;
        ip->tot_len = htons(static_cast<uint16_t>(packet.size()));
        ip->saddr = ip->daddr = htonl(INADDR_LOOPBACK);
        auto* udp = reinterpret_cast<udphdr*>(packet.data() + sizeof(iphdr));
        udp->source = htons(from);
        udp->dest = htons(port);
        udp->len = htons(static_cast<uint16_t>(sizeof(udphdr) + bytes.size()));
        std::memcpy(packet.data() + sizeof(iphdr) + sizeof(udphdr), bytes.data(), bytes.size());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(Raw, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
};

// Datagrams between the two players, as seen on the loopback interface (root only).
struct Sniffer {
    int Socket = socket(AF_PACKET, SOCK_DGRAM, htons(ETH_P_IP));
    Sniffer() {
        if (Socket < 0) return;
        sockaddr_ll at{};
        at.sll_family = AF_PACKET;
        at.sll_protocol = htons(ETH_P_IP);
        at.sll_ifindex = static_cast<int>(if_nametoindex("lo"));
        bind(Socket, reinterpret_cast<sockaddr*>(&at), sizeof at);
        fcntl(Socket, F_SETFL, O_NONBLOCK);
    }
    ~Sniffer() {
        if (Socket >= 0) close(Socket);
    }
    struct Seen {
        uint16_t From, To;
        std::vector<uint8_t> Bytes;
    };
    void Take(uint16_t a, uint16_t b, std::vector<Seen>& out) const {
        uint8_t buf[70000];
        for (ssize_t n; Socket >= 0 && (n = recv(Socket, buf, sizeof buf, 0)) > 0;) {
            if (static_cast<size_t>(n) < sizeof(iphdr) + sizeof(udphdr)) continue;
            const auto* ip = reinterpret_cast<const iphdr*>(buf);
            if (ip->protocol != IPPROTO_UDP) continue;
            const auto* udp = reinterpret_cast<const udphdr*>(buf + ip->ihl * 4);
            const uint16_t from = ntohs(udp->source), to = ntohs(udp->dest);
            if (!((from == a && to == b) || (from == b && to == a)) || out.size() > 400) continue;
            const uint8_t* payload = reinterpret_cast<const uint8_t*>(udp) + sizeof(udphdr);
            const uint8_t* end = buf + n;
            out.push_back({from, to, std::vector<uint8_t>(payload, end)});
        }
    }
};

std::vector<uint8_t> RandomBytes(std::mt19937& r, size_t n) {
    std::vector<uint8_t> b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(r());
    return b;
}

// ENet's 2-byte header for peer `id` and session `session`, a checksum nobody could know, and
// one command: the disconnect that once ended sessions.
std::vector<uint8_t> ForgedDisconnect(std::mt19937& r, uint16_t id, uint16_t session, bool withChecksum) {
    const uint16_t peer = static_cast<uint16_t>(id | session << ENET_PROTOCOL_HEADER_SESSION_SHIFT);
    std::vector<uint8_t> b = {static_cast<uint8_t>(peer >> 8), static_cast<uint8_t>(peer)};
    if (withChecksum)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(r()));
    const std::vector<uint8_t> command = {ENET_PROTOCOL_COMMAND_DISCONNECT, 0xff, 0, 1, 0, 0, 0, 0};
    b.insert(b.end(), command.begin(), command.end());
    return b;
}


std::vector<std::string> SideArgs(const std::string& dir, const std::string& who, const std::string& how) {
    std::vector<std::string> args = {"--headless", "--out", dir, "--script", dir + "/" + who + ".txt", "--record",
                                     dir + "/" + who + ".rec", "--scores", dir + "/" + who + ".hsc"};
    std::istringstream words(how);
    for (std::string w; words >> w;) args.push_back(w);
    return args;
}

void ExpectSameDumps(const std::string& dir, uint32_t waits) {
    for (uint32_t wait = 100; wait < waits; wait += 100) {
        const std::string h = ReadTextFile(dir + "/host-" + std::to_string(wait) + ".json");
        ASSERT_FALSE(h.empty()) << "wait " << wait;
        ASSERT_EQ(h, ReadTextFile(dir + "/join-" + std::to_string(wait) + ".json")) << "wait " << wait;
    }
    EXPECT_EQ(ReadTextFile(dir + "/host.rec"), ReadTextFile(dir + "/join.rec"));
}

// Both sides' scripts of `waits`, and the host started with `how`: its UDP port (0 when it did not say).
unsigned StartHost(const std::string& dir, uint32_t waits, const std::string& how, std::unique_ptr<Game>& host) {
    WriteSessionScript(dir + "/host.txt", true, waits, 41);
    WriteSessionScript(dir + "/join.txt", false, waits, 41);
    host = std::make_unique<Game>(SideArgs(dir, "host", how), dir + "/host.out", dir + "/host.err");
    return AwaitNumberIn(dir + "/host.err", "UDP port", 10);
}

// A client of ENet's own that connects to the host and then does as told.
struct Squatter {
    ENetHost* Host = nullptr;
    ENetPeer* Peer = nullptr;
    explicit Squatter(uint16_t port) {
        enet_initialize();
        Host = enet_host_create(nullptr, 1, 2, 0, 0);
        Host->checksum = enet_crc32;
        ENetAddress to;
        enet_address_set_host(&to, "127.0.0.1");
        to.port = port;
        Peer = enet_host_connect(Host, &to, 2, 0);
    }
    // Services the connection for `ms`; true when the host ended it.
    bool Serve(uint32_t ms) {
        ENetEvent e;
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < until) {
            if (enet_host_service(Host, &e, 10) > 0) {
                if (e.type == ENET_EVENT_TYPE_DISCONNECT) return true;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            }
        }
        return false;
    }
    void Send(const std::vector<uint8_t>& bytes) {
        enet_peer_send(Peer, 1, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(Host);
    }
    ~Squatter() {
        enet_host_destroy(Host);
        enet_deinitialize();
    }
};

// A waiting host survives datagrams of any size, gives a connection that never greets 2 s,
// turns away one that greets wrongly with one message each, and then the real joiner gets in.
TEST(HostileNetwork, AWaitingHostGivesUpOnSquattersAndLetsTheRealJoinerIn) {
    const std::string dir = MakeTempDir("squatters");
    const uint32_t waits = 300;
    std::unique_ptr<Game> host;
    const unsigned port = StartHost(dir, waits, "--host 0", host);
    ASSERT_NE(port, 0u) << ReadTextFile(dir + "/host.err");
    Sender s;
    std::mt19937 r(5);
    for (size_t size : {4097, 65507}) s.To(static_cast<uint16_t>(port), RandomBytes(r, size));
    {
        Squatter silent(static_cast<uint16_t>(port));
        EXPECT_TRUE(silent.Serve(4000)) << "dropped within the 2 s the handshake has";
    }
    {
        Squatter wrong(static_cast<uint16_t>(port));
        wrong.Serve(300);
        wrong.Send({'K', 'R', 1, 0, 0});  // a greeting cut short
        EXPECT_TRUE(wrong.Serve(3000));
    }
    // The real joiner comes while a squatter holds the host: it waits its turn.
    Squatter holding(static_cast<uint16_t>(port));
    holding.Serve(200);
    Game join(SideArgs(dir, "join", "--join 127.0.0.1:" + std::to_string(port)), dir + "/join.out", dir + "/join.err");
    holding.Serve(3000);
    EXPECT_EQ(join.Wait(60), 0) << ReadTextFile(dir + "/join.err");
    EXPECT_EQ(host->Wait(20), 0) << ReadTextFile(dir + "/host.err");
    ExpectSameDumps(dir, waits);
    const std::string told = ReadTextFile(dir + "/host.err");
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = told.find(what); at != std::string::npos; at = told.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("did not greet within 2 s"), 2u) << told;
    EXPECT_EQ(count("something else than this game's greeting"), 1u) << told;
}

// Strangers' datagrams of every kind at both sides during a session, and as root datagrams
// forged from each player's address (the disconnect that once ended sessions above all) and
// replays of the players' own: the session plays to its end with the same game on both sides.
TEST(HostileNetwork, NothingAStrangerSendsEndsASession) {
    const std::string dir = MakeTempDir("hostile");
    const uint32_t waits = 1500;
    std::unique_ptr<Game> host;
    const unsigned hostPort = StartHost(dir, waits, "--host 0 --input-delay 3", host);
    ASSERT_NE(hostPort, 0u) << ReadTextFile(dir + "/host.err");
    Game join(SideArgs(dir, "join", "--join 127.0.0.1:" + std::to_string(hostPort)), dir + "/join.out", dir + "/join.err");
    uint16_t joinPort = 0;
    for (int i = 0; i < 500 && joinPort == 0; ++i) {
        joinPort = UdpPortOf(join.Pid);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(joinPort, 0u);
    ASSERT_NE(AwaitNumberIn(dir + "/join.err", "input delay is", 10), 0u) << ReadTextFile(dir + "/join.err");
    const bool root = geteuid() == 0;
    if (!root) std::cerr << "not root: no datagrams forged from the players' addresses\n";
    Sender s;
    Sniffer sniffer;
    std::vector<Sniffer::Seen> seen;
    std::mt19937 r(9);
    const uint16_t ports[2] = {static_cast<uint16_t>(hostPort), joinPort};
    uint64_t forged = 0;
    const auto until = Clock::now() + std::chrono::seconds(8);
    while (Clock::now() < until && join.Pid > 0 && kill(join.Pid, 0) == 0) {
        for (int side = 0; side < 2; ++side) {
            const uint16_t to = ports[side], other = ports[1 - side];
            s.To(to, RandomBytes(r, 1 + r() % 1400));
            s.To(to, RandomBytes(r, 1 + r() % 3));
            s.To(to, RandomBytes(r, r() % 2 ? 4097 : 65507));
            if (!root) continue;
            for (uint16_t id = 0; id < 2; ++id)
                for (uint16_t session = 0; session < 4; ++session) {
                    s.Forged(other, to, ForgedDisconnect(r, id, session, true));
                    s.Forged(other, to, ForgedDisconnect(r, id, session, false));
                    forged += 2;
                }
            s.Forged(other, to, RandomBytes(r, 1 + r() % 200));
            s.Forged(other, to, RandomBytes(r, 4097));
            forged += 2;
        }
        sniffer.Take(ports[0], ports[1], seen);
        // The players' own datagrams again, whole, cut short and grown, from their own addresses.
        for (size_t i = 0; root && i < seen.size(); i += 7) {
            std::vector<uint8_t> b = seen[i].Bytes;
            s.Forged(seen[i].From, seen[i].To, b);
            s.Forged(seen[i].From, seen[i].To, std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(b.size() / 2)));
            b.push_back(static_cast<uint8_t>(r()));
            s.Forged(seen[i].From, seen[i].To, b);
            forged += 3;
        }
        if (seen.size() > 200) seen.erase(seen.begin(), seen.begin() + 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(join.Wait(120), 0) << ReadTextFile(dir + "/join.err");
    EXPECT_EQ(host->Wait(20), 0) << ReadTextFile(dir + "/host.err");
    EXPECT_NE(ReadTextFile(dir + "/join.err").find("the other player left"), std::string::npos) << ReadTextFile(dir + "/join.err");
    if (root) {
        EXPECT_GT(forged, 1000u);
    }
    ExpectSameDumps(dir, waits);
    // The figures count what was dropped.
    const std::regex dropped("dropped ([0-9]+)");
    std::smatch m;
    const std::string figures = ReadTextFile(dir + "/host.out");
    ASSERT_TRUE(std::regex_search(figures, m, dropped)) << figures;
    EXPECT_GT(std::stoull(m[1]), 0u);
}

}  // namespace
