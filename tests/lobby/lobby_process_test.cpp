// korrivan-lobby as a process on 127.0.0.1: a host registers and a joiner is introduced over
// real UDP sockets, relay credentials go out, and a stop is clean.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "lobby/protocol.h"
#include "lobby/relay_credentials.h"
#include "support/test_support.h"

namespace {

// A file that can't be opened gives an empty string, so callers can poll the output without
// checking that it exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lobby, stopped and waited for however the test ends.
struct LobbyProcess {
    // Above 0 only while there is a child not yet waited for; the other methods use it to tell
    // whether there is anything to do.
    pid_t Pid = -1;
    std::string Output;
    int Status = -1;

    LobbyProcess(const std::string& dir, const std::vector<std::string>& extra, const std::string& bind = "127.0.0.1") {
        Output = dir + "/lobby.out";
        // Port 0 lets the system choose, so runs don't collide. Port() then learns the number from
        // the output.
        std::vector<std::string> args = {KORRIVAN_LOBBY, "--bind", bind, "--port", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args must not change from here until the spawn.
        // The list has to end in nullptr.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // stderr becomes a duplicate of the stdout just opened, so it has to come second. Sharing
        // one open file gives them one write position, and neither overwrites the other.
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // After a failed spawn Pid says there is no child: Port gives 0 and Stop does nothing.
        if (posix_spawn(&Pid, argv[0], &files, nullptr, argv.data(), environ) != 0) Pid = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~LobbyProcess() { Stop(); }

    // The port it listens on, once it says; 0 when it ended or said nothing in 10 s.
    uint16_t Port() {
        const std::regex re("port ([0-9]+)");
        // 1000 rounds of 10 ms make the 10 seconds. The output is read before asking whether the
        // process ended, and an early exit stops the wait at once.
        for (int i = 0; i < 1000 && Pid > 0; ++i) {
            std::smatch m;
            const std::string text = ReadFile(Output);
            if (std::regex_search(text, m, re)) return static_cast<uint16_t>(std::stoul(m[1]));
            if (Exited(0)) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    // Checks about every 10 ms until waitMs has passed; 0 means a single check without sleeping.
    // The child is waited for once: Pid then becomes -1, Status keeps the result, and later calls
    // return true straight away.
    bool Exited(int waitMs) {
        for (int i = 0; Pid > 0; ++i) {
            if (waitpid(Pid, &Status, WNOHANG) == Pid) {
                Pid = -1;
                return true;
            }
            if (i * 10 >= waitMs) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    void Stop() {
        // Lets the destructor run after a test has already called Stop. It also matters for kill
        // itself, where a pid of -1 would signal all processes the test may signal.
        if (Pid <= 0) return;
        // SIGTERM comes first so that the lobby can shut down by itself and leave an exit status
        // to check. SIGKILL follows only if it is still running after 5 seconds.
        kill(Pid, SIGTERM);
        if (!Exited(5000)) {
            kill(Pid, SIGKILL);
            Exited(5000);
        }
    }
};

// One player's UDP socket on loopback. Nothing translates addresses here, so the port the lobby
// sees is LocalPort(), and the test can compare introductions with it.
struct Peer {
    int Fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in Lobby{};

    explicit Peer(uint16_t port) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        Lobby.sin_family = AF_INET;
        Lobby.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Lobby.sin_port = htons(port);
    }
    ~Peer() { close(Fd); }
    uint16_t LocalPort() const {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    void Send(const LobbyMessage& m) {
        const std::vector<uint8_t> bytes = EncodeLobbyRequest(m);
        sendto(Fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&Lobby), sizeof Lobby);
    }
    // The next message within 2 s, asking again every 200 ms as a game would over UDP.
    LobbyMessage Ask(const LobbyMessage& m) {
        // 10 attempts of 200 ms make the 2 seconds. Whatever message comes next is returned, even
        // if it doesn't answer m, so callers check its Kind. A failure is recorded with
        // ADD_FAILURE because ASSERT macros can't be used in a function that returns a value.
        for (int attempt = 0; attempt < 10; ++attempt) {
            Send(m);
            LobbyMessage answer;
            if (Receive(answer, 200)) return answer;
        }
        ADD_FAILURE() << "no answer from the lobby";
        return {};
    }
    bool Receive(LobbyMessage& m, int ms) {
        pollfd p{Fd, POLLIN, 0};
        // False covers both silence and a datagram that does not decode, so Ask simply sends again
        // in either case.
        if (poll(&p, 1, ms) != 1) return false;
        uint8_t buffer[MaxLobbyMessageBytes];
        const ssize_t n = recv(Fd, buffer, sizeof buffer, 0);
        return n > 0 && DecodeLobbyMessage(buffer, static_cast<size_t>(n), m) == LobbyDecode::Ok;
    }
};

// An IPv4 socket, and an IPv6 one that sees IPv4 players as mapped addresses (bound to
// 127.0.0.1's mapped form, so that nothing leaves the machine's loopback).
class LobbyProcessOn : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Sockets, LobbyProcessOn, ::testing::Values("127.0.0.1", "::ffff:127.0.0.1"));

TEST_P(LobbyProcessOn, IntroducesAJoinerToAHostOverUdpAndStopsCleanly) {
    const std::string dir = MakeTempDir("lobby");
    const std::string secret = dir + "/turn-secret";
    std::ofstream(secret) << "north-wind\n";
    // With wider permissions the lobby would refuse to start, as the last test in this file shows.
    chmod(secret.c_str(), 0600);
    LobbyProcess lobby(dir, {"--turn", "127.0.0.1:3478", "--turn-secret-file", secret, "--stats-seconds", "1"},
                       GetParam());
    const uint16_t port = lobby.Port();
    ASSERT_NE(port, 0) << ReadFile(lobby.Output);

    Peer host(port), joiner(port);
    LobbyMessage ask;
    ask.Kind = LobbyKind::RegisterHost;
    ask.Request = 1;
    const LobbyMessage granted = host.Ask(ask);
    ASSERT_EQ(granted.Kind, LobbyKind::Granted);
    // The same message is reused for the later requests, with the kind, the request number and the
    // fields the new kind needs replaced.
    ask.Kind = LobbyKind::Join;
    ask.Request = 2;
    ask.Code = granted.Code;
    const LobbyMessage toJoiner = joiner.Ask(ask);
    ASSERT_EQ(toJoiner.Kind, LobbyKind::Introduction);
    const LobbyEndpoint loopback{4, {127, 0, 0, 1}, 0};
    // The family must be 4 for both parameters: on the IPv6 socket the sender appears as a mapped
    // address, and the lobby has to report it as plain IPv4.
    EXPECT_EQ(toJoiner.PeerPublic, (LobbyEndpoint{4, loopback.Address, host.LocalPort()}));
    EXPECT_EQ(toJoiner.SelfPublic, (LobbyEndpoint{4, loopback.Address, joiner.LocalPort()}));
    EXPECT_TRUE(toJoiner.RelayOffered);
    LobbyMessage toHost;
    // The host asked for nothing this time. The joiner's request makes the lobby send it an
    // introduction, which waits in its socket until it is read here.
    ASSERT_TRUE(host.Receive(toHost, 2000));
    EXPECT_EQ(toHost.Kind, LobbyKind::Introduction);
    EXPECT_EQ(toHost.Pairing, toJoiner.Pairing);
    EXPECT_EQ(toHost.PeerPublic.Port, joiner.LocalPort());

    ask.Kind = LobbyKind::RelayRequest;
    ask.Request = 3;
    ask.Pairing = toJoiner.Pairing;
    const LobbyMessage login = joiner.Ask(ask);
    ASSERT_EQ(login.Kind, LobbyKind::RelayCredentials);
    // The relay user starts with its expiry time, followed by a colon. Feeding that time, the code
    // and the secret without its newline to MakeRelayLogin must give the password the lobby sent.
    const std::string expiry = login.RelayUser.substr(0, login.RelayUser.find(':'));
    EXPECT_EQ(login.RelayPassword, MakeRelayLogin("north-wind", granted.Code.Text(), std::stoll(expiry)).Password);

    // Its counts, a line each second here.
    for (int i = 0; i < 300 && ReadFile(lobby.Output).find("1 hosts waiting") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lobby.Stop();
    // Status was filled in when Stop waited for the child. A lobby that had to be killed would not
    // count as having exited.
    ASSERT_TRUE(WIFEXITED(lobby.Status));
    EXPECT_EQ(WEXITSTATUS(lobby.Status), 0);
    const std::string said = ReadFile(lobby.Output);
    EXPECT_NE(said.find("1 hosts waiting (0 listed), 1 pairings"), std::string::npos) << said;
    EXPECT_NE(said.find("1 hosts registered, 1 joined"), std::string::npos) << said;
    EXPECT_EQ(said.find(granted.Code.Text()), std::string::npos) << "a code was written out";
    EXPECT_EQ(said.find("north-wind"), std::string::npos) << "the secret was written out";
}

TEST(LobbyProcess, ASecretOthersCanReadStopsTheStartWithOneMessage) {
    const std::string dir = MakeTempDir("open-secret");
    const std::string secret = dir + "/turn-secret";
    std::ofstream(secret) << "north-wind\n";
    chmod(secret.c_str(), 0644);
    LobbyProcess lobby(dir, {"--turn", "127.0.0.1:3478", "--turn-secret-file", secret});
    // Nothing tells this process to stop, so it has to end by itself. Status 2 below sets this
    // refusal apart from a clean stop, which gives 0.
    ASSERT_TRUE(lobby.Exited(10000));
    ASSERT_TRUE(WIFEXITED(lobby.Status));
    EXPECT_EQ(WEXITSTATUS(lobby.Status), 2);
    const std::string said = ReadFile(lobby.Output);
    EXPECT_NE(said.find("may be read or changed by others"), std::string::npos) << said;
    EXPECT_EQ(said.find("north-wind"), std::string::npos) << "the secret was written out";
}

}  // namespace
