// The relay's client against a stand-in TURN server on 127.0.0.1: it allocates with the lobby's
// credentials, believes only answers signed with them, and hands on only what the other side's
// address sent through the relay.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <re.h>

#include "hosts/net/turn_relay.h"

namespace {

// In host byte order, as sa_set_in and UdpEndpoint are used here. Socket and ENet addresses need
// htonl around it.
constexpr uint32_t Loopback = 0x7f000001;
// User contains a colon of its own, between the number and the code. The key material puts it in
// unchanged, ahead of the realm.
const std::string User = "1900000000:7K3M9Q2X", Password = "secret-password", Realm = "korrivan";

struct StandInServer {
    int Fd = -1;
    uint16_t Port = 0;
    StandInServer() {
        Fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(Loopback);
        // The port in `a` is still 0, so the system picks a free one and getsockname reads it
        // back. Tests running side by side therefore don't compete for a fixed port.
        bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &n);
        Port = ntohs(a.sin_port);
    }
    ~StandInServer() { close(Fd); }
    // The next request the client sent, decoded (nullptr after a second).
    stun_msg* Next() {
        // The caller owns the returned message and has to mem_deref it. A datagram that is not
        // STUN also gives nullptr, since msg is set only by a successful decode.
        pollfd p{Fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) return nullptr;
        uint8_t in[1500];
        const ssize_t n = recv(Fd, in, sizeof in, 0);
        mbuf* mb = mbuf_alloc(static_cast<size_t>(n));
        mbuf_write_mem(mb, in, static_cast<size_t>(n));
        // Writing left the position at the end. The decoder reads from the position, so without
        // this it would find nothing.
        mb->pos = 0;
        stun_msg* msg = nullptr;
        stun_msg_decode(&msg, mb, nullptr);
        // Drops this function's reference only; the decoded message keeps its own on the buffer,
        // which a later integrity check reads.
        mem_deref(mb);
        return msg;
    }
};

// The key of STUN's long-term credentials: the MD5 of user, realm and password joined by colons.
// The client must arrive at the same 16 bytes for its signature to pass stun_msg_chk_mi, and for
// it to believe answers signed with this key.
struct Key {
    uint8_t Bytes[16];
    Key() {
        const std::string material = User + ":" + Realm + ":" + Password;
        md5(reinterpret_cast<const uint8_t*>(material.data()), material.size(), Bytes);
    }
};

// Takes over the caller's reference: the buffer must not be used after this call. It copies from
// the start to the end whatever the position is, so callers need not rewind.
std::vector<uint8_t> Bytes(mbuf* mb) {
    std::vector<uint8_t> out(mb->buf, mb->buf + mb->end);
    mem_deref(mb);
    return out;
}

// An answer to `asked` of class `cls`; signed with `key` unless it is nullptr.
std::vector<uint8_t> AnswerTo(const stun_msg* asked, uint8_t cls, const uint8_t* key, uint16_t error = 0,
                              const sa* relayed = nullptr, bool withNonce = true) {
    mbuf* mb = mbuf_alloc(256);
    // The reason field is a char* that isn't const, hence the cast; encoding only reads the text.
    stun_errcode ec{error, const_cast<char*>("no")};
    const uint32_t lifetime = 600;
    // The transaction ID is the request's own, which is how the client matches an answer to what
    // it asked. The 4 counts the type and value pairs that follow and must change with them. A
    // null value leaves its attribute out, so one call builds errors with a realm and nonce,
    // successes with a relayed address and lifetime, and bare successes.
    stun_msg_encode(mb, stun_msg_method(asked), cls, stun_msg_tid(asked), error ? &ec : nullptr, key, key ? 16 : 0,
                    false, 0, 4, STUN_ATTR_REALM, error ? Realm.c_str() : nullptr, STUN_ATTR_NONCE,
                    error && withNonce ? "nonce-1" : nullptr, STUN_ATTR_XOR_RELAY_ADDR, relayed,
                    STUN_ATTR_LIFETIME, relayed ? &lifetime : nullptr);
    return Bytes(mb);
}

// What the server sends when a peer's datagram reaches the relayed address: the payload wrapped
// together with the address it came from. The peer's port is fixed at 40000, so tests vary only
// the IP.
std::vector<uint8_t> DataIndication(uint32_t peerIp, const std::string& inside) {
    mbuf* mb = mbuf_alloc(256);
    sa peer;
    sa_set_in(&peer, peerIp, 40000);
    mbuf* data = mbuf_alloc(inside.size());
    mbuf_write_mem(data, reinterpret_cast<const uint8_t*>(inside.data()), inside.size());
    // The encoder takes the payload from the position onwards, so it is rewound after the write.
    data->pos = 0;
    // An indication gets no answer, so nothing has to match this ID and a fixed one will do.
    uint8_t tid[STUN_TID_SIZE] = {1};
    stun_msg_encode(mb, STUN_METHOD_DATA, STUN_CLASS_INDICATION, tid, nullptr, nullptr, 0, false, 0, 2,
                    STUN_ATTR_XOR_PEER_ADDR, &peer, STUN_ATTR_DATA, data);
    mem_deref(data);
    return Bytes(mb);
}

class TurnRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(enet_initialize(), 0);
        // ENet keeps the host in network byte order; port 0 lets the system choose.
        ENetAddress a{htonl(Loopback), 0};
        Host = enet_host_create(&a, 1, 2, 0, 0);
        ASSERT_NE(Host, nullptr);
        StartWith(Password);
    }
    // A fresh relay with the lobby's credentials for the stand-in server.
    void StartWith(const std::string& password) {
        // StartWith also runs in the middle of a test, so the previous relay is stopped before its
        // pointer is overwritten. From SetUp this passes the initial nullptr.
        StopTurnRelay(Relay);
        Relay = StartTurnRelay(Host, Peer, 0);
        LobbyMessage credentials;
        credentials.Kind = LobbyKind::RelayCredentials;
        credentials.RelayHost = "127.0.0.1";
        credentials.RelayPort = Server.Port;
        credentials.RelayUser = User;
        credentials.RelayPassword = password;
        // The server's address is known to the relay only from this message. The tests read the
        // first request without calling StepTurnRelay, so it has to go out without waiting for a
        // step.
        TakeRelayCredentials(*Relay, credentials, 0);
    }
    void TearDown() override {
        // The relay was started on Host, so it is stopped while Host still exists. Host is nullptr
        // if SetUp failed before creating it.
        StopTurnRelay(Relay);
        if (Host) enet_host_destroy(Host);
        enet_deinitialize();
    }
    // The client takes what the server sent, as ENet's intercept would hand it on.
    int Give(std::vector<uint8_t> bytes, std::string* inside = nullptr, UdpEndpoint from = {}) {
        if (from.Port == 0) from = {Loopback, Server.Port};
        uint8_t* p = bytes.data();
        size_t n = bytes.size();
        // The result is 0 when the datagram is not the relay's, 1 when the relay took it and
        // nothing goes on, and 2 when p and n now describe the payload inside. That payload lies
        // in this function's own copy of the bytes, so it is copied out before returning.
        const int taken = TakeRelayDatagram(*Relay, from, p, n, 10);
        if (taken == 2 && inside) inside->assign(reinterpret_cast<const char*>(p), n);
        return taken;
    }
    // Allocates as a real server would have it; the relayed address is 127.0.0.1:49170.
    void Allocate() {
        // Plays the server through the whole exchange: an unsigned request, a 401 with realm and
        // nonce, the signed request, a success with the relayed address, then the permission for
        // the peer. Each Next waits for the request that the previous answer should have set off,
        // so the order can't be changed.
        stun_msg* first = Server.Next();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(stun_msg_method(first), STUN_METHOD_ALLOCATE);
        EXPECT_EQ(stun_msg_attr(first, STUN_ATTR_MSG_INTEGRITY), nullptr) << "no credentials before asked";
        Give(AnswerTo(first, STUN_CLASS_ERROR_RESP, nullptr, 401));
        mem_deref(first);
        stun_msg* signedAsk = Server.Next();
        ASSERT_NE(signedAsk, nullptr);
        EXPECT_EQ(stun_msg_chk_mi(signedAsk, K.Bytes, 16), 0) << "signed with the lobby's credentials";
        sa relayed;
        sa_set_in(&relayed, Loopback, 49170);
        // Unsigned, the same success is anyone's: it changes nothing.
        Give(AnswerTo(signedAsk, STUN_CLASS_SUCCESS_RESP, nullptr, 0, &relayed));
        // Port 0 means no relayed address yet. The request must also stay open after the unsigned
        // answer, because the signed one below reuses its transaction ID and has to be accepted.
        EXPECT_EQ(OwnRelayed(*Relay).Port, 0);
        Give(AnswerTo(signedAsk, STUN_CLASS_SUCCESS_RESP, K.Bytes, 0, &relayed));
        mem_deref(signedAsk);
        stun_msg* permission = Server.Next();
        ASSERT_NE(permission, nullptr);
        EXPECT_EQ(stun_msg_method(permission), STUN_METHOD_CREATEPERM);
        const stun_attr* peer = stun_msg_attr(permission, STUN_ATTR_XOR_PEER_ADDR);
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(sa_in(&peer->v.xor_peer_addr), Peer.Ip) << "the permission is for the other side";
        Give(AnswerTo(permission, STUN_CLASS_SUCCESS_RESP, K.Bytes));
        mem_deref(permission);
    }

    StandInServer Server;
    Key K;
    // Host byte order. Allocate checks that the permission names this IP, and data from it is what
    // the relay hands on.
    const UdpEndpoint Peer{0xcb007114, 40000};  // 203.0.113.20, as the lobby saw the other side
    ENetHost* Host = nullptr;
    TurnRelay* Relay = nullptr;
};

TEST_F(TurnRelayTest, AllocatesWithTheLobbysCredentialsAndHandsOnOnlyThePeersDatagrams) {
    Allocate();
    EXPECT_EQ(RelayProblem(*Relay), "");
    EXPECT_EQ(OwnRelayed(*Relay).Port, 49170);

    std::string inside;
    EXPECT_EQ(Give(DataIndication(Peer.Ip, "before"), &inside), 1) << "the other side's relayed address is not known yet";
    // Until this call, data from the right IP is still taken but not handed on. The indication
    // below carries Peer's address, not the one set here, so it is the IP of Peer that lets it
    // through.
    SetRelayedPeer(*Relay, UdpEndpoint{Loopback, 49171});
    EXPECT_EQ(Give(DataIndication(Peer.Ip, "enet bytes"), &inside), 2);
    EXPECT_EQ(inside, "enet bytes");
    EXPECT_EQ(Give(DataIndication(0xcb007163, "stranger")), 1) << "another address's data is dropped";
    EXPECT_EQ(Give(DataIndication(Peer.Ip, "elsewhere"), nullptr, UdpEndpoint{Loopback, 9}), 0)
        << "only the server's datagrams are the relay's";
    std::vector<uint8_t> cut = DataIndication(Peer.Ip, "cut short");
    // The 9 bytes of "cut short" are padded to 12, so removing 6 takes the 3 padding bytes and the
    // last 3 of the text. The lengths in the message then promise more than arrived.
    cut.resize(cut.size() - 6);
    EXPECT_EQ(Give(cut), 1) << "a damaged message is dropped";
}

TEST_F(TurnRelayTest, ARefusalOrAnAnswerWithoutANonceIsOneReason) {
    stun_msg* first = Server.Next();
    ASSERT_NE(first, nullptr);
    // The realm is there but the nonce is left out. The client can't sign a second request without
    // it, so it has to stop with a reason.
    Give(AnswerTo(first, STUN_CLASS_ERROR_RESP, nullptr, 401, nullptr, false));
    mem_deref(first);
    EXPECT_NE(RelayProblem(*Relay).find("without a realm or nonce"), std::string::npos) << RelayProblem(*Relay);

    // Only the password differs, so the exchange runs as usual up to the signature, which then
    // fails against K.
    StartWith("not the password");
    stun_msg* again = Server.Next();
    ASSERT_NE(again, nullptr);
    Give(AnswerTo(again, STUN_CLASS_ERROR_RESP, nullptr, 401));
    mem_deref(again);
    stun_msg* signedAsk = Server.Next();
    ASSERT_NE(signedAsk, nullptr);
    EXPECT_NE(stun_msg_chk_mi(signedAsk, K.Bytes, 16), 0);
    // The first 401 is an ordinary challenge. A 401 to a request that was already signed means the
    // credentials were turned down, and must end the attempt instead of starting another round.
    Give(AnswerTo(signedAsk, STUN_CLASS_ERROR_RESP, nullptr, 401));
    mem_deref(signedAsk);
    EXPECT_NE(RelayProblem(*Relay).find("refused the lobby's credentials"), std::string::npos) << RelayProblem(*Relay);
}

TEST_F(TurnRelayTest, ARelayThatNeverAnswersIsGivenUp) {
    // Time is only the number passed in, so no real waiting happens. Steps run from 0 to at most
    // 9900 ms and stop as soon as a reason appears; a relay that gave up later than that would
    // fail the check below.
    for (uint32_t ms = 0; ms < 10000 && RelayProblem(*Relay).empty(); ms += 100) StepTurnRelay(*Relay, ms);
    EXPECT_NE(RelayProblem(*Relay).find("does not answer"), std::string::npos) << RelayProblem(*Relay);
}

}  // namespace
