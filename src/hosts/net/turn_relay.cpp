/*
 * Sets up and keeps alive one TURN allocation over ENet's own socket, with a single request
 * outstanding at a time. The steps run from Credentials through Allocating and Permitting to
 * Ready; Failed ends them from wherever they stand. Received datagrams must be offered to
 * TakeRelayDatagram, whose answers move the steps on, while StepTurnRelay has to be called
 * regularly because resends and renewals depend on it. All the state sits in TurnRelay, and times
 * are a caller's 32-bit millisecond clock that may wrap.
 */
#include "hosts/net/turn_relay.h"

#include <arpa/inet.h>
#include <enet/enet.h>

#include <cstring>
#include <random>
#include <vector>

#include <re.h>

namespace {

// With six tries the sends fall at 0, 300, 600, 900, 1200 and 1500 ms, and the request is given up
// at 1800 ms.
constexpr uint32_t ResendEveryMs = 300;
constexpr uint32_t Tries = 6;
constexpr uint32_t AllocationSeconds = 600;
constexpr uint32_t PermissionRenewMs = 240 * 1000;  // permissions last 300 s
constexpr uint8_t UdpTransport = 17;
constexpr size_t MostRealmBytes = 128;
constexpr size_t MostNonceBytes = 256;

enum class TurnStep : uint8_t { Credentials, Probing, Allocating, Permitting, Ready, Failed };

}  // namespace

struct TurnRelay {
    _ENetHost* Host = nullptr;
    UdpEndpoint PeerPublic;
    // Only the address part matters here: permissions are asked for and indications matched
    // without the port.
    UdpEndpoint Server;
    TurnStep Step = TurnStep::Credentials;
    std::string Problem;
    // An empty Nonce means the server has not yet asked for credentials; requests then go out
    // unsigned.
    std::string User, Password, Realm, Nonce;
    uint8_t Key[16] = {};
    // Kept across resends, so an answer to an earlier copy of the same request still matches.
    uint8_t Tid[STUN_TID_SIZE] = {};
    uint16_t Method = 0;
    uint32_t SentMs = 0;
    uint32_t SentTries = 0;
    bool Waiting = false;  // a request is out
    UdpEndpoint Relayed;
    UdpEndpoint Peer;
    uint32_t RefreshAtMs = 0;
    uint32_t PermitAtMs = 0;
    // Overwritten by the next accepted indication, so a pointer handed out by TakeRelayDatagram
    // lasts only until then.
    std::vector<uint8_t> Inside;  // the last Data indication's payload, for ENet to read
    std::mt19937 Random{std::random_device{}()};
};

namespace {

// The first reason wins: a later refusal changes neither the step nor the text.
void Refuse(TurnRelay& t, std::string why) {
    if (t.Step == TurnStep::Failed) return;
    t.Step = TurnStep::Failed;
    t.Problem = std::move(why);
}

std::string ServerText(const TurnRelay& t) { return "the relay at " + FormatEndpoint(t.Server); }

// ENet wants the address in network order but the port in host order, hence the single conversion.
// The send result is ignored because a lost request is covered by the resend timer.
void SendBytes(TurnRelay& t, const uint8_t* bytes, size_t size) {
    ENetAddress a;
    a.host = htonl(t.Server.Ip);
    a.port = t.Server.Port;
    ENetBuffer b;
    b.data = const_cast<uint8_t*>(bytes);
    b.dataLength = size;
    enet_socket_send(t.Host->socket, &a, &b, 1);
}

sa PeerSa(const TurnRelay& t) {
    sa peer;
    sa_set_in(&peer, t.PeerPublic.Ip, 0);
    return peer;
}

// Encodes and sends the request of the current step, with the credentials once the server
// asked for them.
void SendRequest(TurnRelay& t) {
    // When there is no memory, nothing is sent, but the caller has already counted the try, so the
    // timer brings the next one.
    mbuf* mb = mbuf_alloc(512);
    if (!mb) return;
    // Unsigned requests pass null for user, realm, nonce and key. The encoder skips null
    // attributes and adds no integrity without a key, so the attribute counts below stay the same
    // in both cases.
    const bool signed_ = !t.Nonce.empty();
    const uint8_t transport = UdpTransport;
    const uint32_t lifetime = AllocationSeconds;
    const sa peer = PeerSa(t);
    const char* user = signed_ ? t.User.c_str() : nullptr;
    const char* realm = signed_ ? t.Realm.c_str() : nullptr;
    const char* nonce = signed_ ? t.Nonce.c_str() : nullptr;
    const uint8_t* key = signed_ ? t.Key : nullptr;
    const size_t keyBytes = signed_ ? sizeof t.Key : 0;
    int err = 0;
    switch (t.Method) {
        case STUN_METHOD_ALLOCATE:
            err = stun_msg_encode(mb, STUN_METHOD_ALLOCATE, STUN_CLASS_REQUEST, t.Tid, nullptr, key, keyBytes, false, 0,
                                  5, STUN_ATTR_REQ_TRANSPORT, &transport, STUN_ATTR_LIFETIME, &lifetime,
                                  STUN_ATTR_USERNAME, user, STUN_ATTR_REALM, realm, STUN_ATTR_NONCE, nonce);
            break;
        case STUN_METHOD_REFRESH:
            err = stun_msg_encode(mb, STUN_METHOD_REFRESH, STUN_CLASS_REQUEST, t.Tid, nullptr, key, keyBytes, false, 0, 4,
                                  STUN_ATTR_LIFETIME, &lifetime, STUN_ATTR_USERNAME, user, STUN_ATTR_REALM, realm,
                                  STUN_ATTR_NONCE, nonce);
            break;
        case STUN_METHOD_CREATEPERM:
            err = stun_msg_encode(mb, STUN_METHOD_CREATEPERM, STUN_CLASS_REQUEST, t.Tid, nullptr, key, keyBytes, false, 0,
                                  4, STUN_ATTR_XOR_PEER_ADDR, &peer, STUN_ATTR_USERNAME, user, STUN_ATTR_REALM, realm,
                                  STUN_ATTR_NONCE, nonce);
            break;
        default: err = EINVAL;
    }
    if (err == 0) SendBytes(t, mb->buf, mb->end);
    mem_deref(mb);
}

// Starts a new exchange under a fresh transaction id, replacing whatever was outstanding; answers
// to the old id are ignored from then on. A resend must call SendRequest instead, to keep the id.
void Request(TurnRelay& t, uint16_t method, uint32_t nowMs) {
    for (uint8_t& b : t.Tid) b = static_cast<uint8_t>(t.Random());
    t.Method = method;
    t.SentMs = nowMs;
    t.SentTries = 1;
    t.Waiting = true;
    SendRequest(t);
}

// TURN's long-term key is the MD5 of "user:realm:password", so it has to be made again whenever
// the realm changes.
void MakeKey(TurnRelay& t) {
    const std::string material = t.User + ":" + t.Realm + ":" + t.Password;
    md5(reinterpret_cast<const uint8_t*>(material.data()), material.size(), t.Key);
}

// Refuses IPv6 and a zero address or port. `out` may already be overwritten when this returns
// false.
bool ToEndpoint(const sa& s, UdpEndpoint& out) {
    if (sa_af(&s) != AF_INET) return false;
    out.Ip = sa_in(&s);
    out.Port = sa_port(&s);
    return out.Ip != 0 && out.Port != 0;
}

// A text attribute, bounded; false when it is missing or too long.
bool TextAttribute(const stun_msg* msg, uint16_t type, size_t most, std::string& out) {
    const stun_attr* a = stun_msg_attr(msg, type);
    if (!a || !a->v.str) return false;
    const size_t n = std::strlen(a->v.str);
    if (n == 0 || n > most) return false;
    out.assign(a->v.str, n);
    return true;
}

void TakeError(TurnRelay& t, const stun_msg* msg, uint32_t nowMs) {
    const stun_attr* ec = stun_msg_attr(msg, STUN_ATTR_ERR_CODE);
    const uint16_t code = ec ? ec->v.err_code.code : 0;
    // 401 at first asks for the credentials; 438 says the nonce went stale. Either once more.
    const bool ask = code == 401 && t.Nonce.empty();
    if (ask || code == 438) {
        // Read into locals first, so an incomplete answer leaves the old realm and nonce alone. A
        // stale nonce keeps the known realm; the first 401 must bring both.
        std::string realm = t.Realm, nonce;
        if (!TextAttribute(msg, STUN_ATTR_NONCE, MostNonceBytes, nonce) ||
            (ask && !TextAttribute(msg, STUN_ATTR_REALM, MostRealmBytes, realm))) {
            Refuse(t, ServerText(t) + " answered without a realm or nonce");
            return;
        }
        t.Realm = realm;
        t.Nonce = nonce;
        MakeKey(t);
        // The same method goes out again, now signed with the new nonce and under a new
        // transaction id.
        Request(t, t.Method, nowMs);
        return;
    }
    if (code == 401) Refuse(t, ServerText(t) + " refused the lobby's credentials (is its secret the lobby's?)");
    else if (code == 486) Refuse(t, ServerText(t) + " has no more allocations to give");
    else Refuse(t, ServerText(t) + " refused with error " + std::to_string(code));
}

void TakeSuccess(TurnRelay& t, const stun_msg* msg, uint32_t nowMs) {
    // A success must carry the integrity of our key: anyone can forge an unsigned one.
    if (t.Nonce.empty() || stun_msg_chk_mi(msg, t.Key, sizeof t.Key) != 0) return;
    // Cleared only after the integrity check: an answer that fails it leaves the resend timer
    // running for the real one.
    t.Waiting = false;
    switch (t.Method) {
        case STUN_METHOD_ALLOCATE: {
            const stun_attr* relayed = stun_msg_attr(msg, STUN_ATTR_XOR_RELAY_ADDR);
            if (!relayed || !ToEndpoint(relayed->v.xor_relay_addr, t.Relayed)) {
                Refuse(t, ServerText(t) + " gave no IPv4 relayed address");
                return;
            }
            const stun_attr* life = stun_msg_attr(msg, STUN_ATTR_LIFETIME);
            const uint32_t seconds = life ? std::min<uint32_t>(life->v.lifetime, AllocationSeconds) : AllocationSeconds;
            // Half the lifetime, in milliseconds: 600 s gives 600 * 500 = 300000 ms. The cap keeps
            // the product within 32 bits, and the floor keeps refreshes at least 30 s apart.
            t.RefreshAtMs = nowMs + std::max<uint32_t>(seconds, 60) * 500;
            t.Step = TurnStep::Permitting;
            Request(t, STUN_METHOD_CREATEPERM, nowMs);
            break;
        }
        // Reached by the first permission and by its renewals alike; for a renewal the step is
        // Ready already and just the time moves.
        case STUN_METHOD_CREATEPERM:
            t.Step = TurnStep::Ready;
            t.PermitAtMs = nowMs + PermissionRenewMs;
            break;
        case STUN_METHOD_REFRESH: {
            const stun_attr* life = stun_msg_attr(msg, STUN_ATTR_LIFETIME);
            const uint32_t seconds = life ? std::min<uint32_t>(life->v.lifetime, AllocationSeconds) : AllocationSeconds;
            t.RefreshAtMs = nowMs + std::max<uint32_t>(seconds, 60) * 500;
            break;
        }
        default: break;
    }
}

}  // namespace

// The caller owns the result and ends it with StopTurnRelay; `host` is borrowed and must outlive
// it. Nothing is sent until the credentials arrive.
TurnRelay* StartTurnRelay(_ENetHost* host, UdpEndpoint peerPublic, uint32_t nowMs) {
    auto* t = new TurnRelay;
    t->Host = host;
    t->PeerPublic = peerPublic;
    t->SentMs = nowMs;
    return t;
}

void StopTurnRelay(TurnRelay* relay) { delete relay; }

void TakeRelayCredentials(TurnRelay& t, const LobbyMessage& m, uint32_t nowMs) {
    // Credentials count once: a repeated lobby answer, or one after a refusal, changes nothing.
    if (t.Step != TurnStep::Credentials) return;
    ENetAddress a;
    if (m.RelayHost.empty() || m.RelayPort == 0 || enet_address_set_host(&a, m.RelayHost.c_str()) != 0) {
        Refuse(t, "cannot find the relay '" + m.RelayHost + "' the lobby named");
        return;
    }
    t.Server = UdpEndpoint{ntohl(a.host), m.RelayPort};
    t.User = m.RelayUser;
    t.Password = m.RelayPassword;
    t.Step = TurnStep::Allocating;
    Request(t, STUN_METHOD_ALLOCATE, nowMs);
}

void RelayRefused(TurnRelay& t, const std::string& why) { Refuse(t, why); }

void StepTurnRelay(TurnRelay& t, uint32_t nowMs) {
    if (t.Step == TurnStep::Failed || t.Step == TurnStep::Credentials) return;
    // Unsigned subtraction survives the clock's wrap: sent at 4294967200 and now 204 gives 300,
    // which is due.
    if (t.Waiting && nowMs - t.SentMs >= ResendEveryMs) {
        if (t.SentTries >= Tries) {
            t.Waiting = false;
            // Silence before Ready is fatal. An unanswered refresh in Ready is not: RefreshAtMs is
            // still past, so the next call starts another round of tries.
            if (t.Step != TurnStep::Ready) Refuse(t, ServerText(t) + " does not answer");
            return;
        }
        ++t.SentTries;
        t.SentMs = nowMs;
        SendRequest(t);
    }
    // Method and Tid describe one request, so a renewal waits until the last exchange is over.
    // When both are due, the refresh goes first and the permission follows in a later call.
    if (t.Step == TurnStep::Ready && !t.Waiting) {
        if (static_cast<int32_t>(nowMs - t.RefreshAtMs) >= 0) Request(t, STUN_METHOD_REFRESH, nowMs);
        else if (static_cast<int32_t>(nowMs - t.PermitAtMs) >= 0) {
            t.PermitAtMs = nowMs + PermissionRenewMs;
            Request(t, STUN_METHOD_CREATEPERM, nowMs);
        }
    }
}

std::string RelayProblem(const TurnRelay& t) { return t.Problem; }
// Known as soon as the allocation succeeds, so it can be passed on while the permission is still
// pending. After a failure it is Port 0 again.
UdpEndpoint OwnRelayed(const TurnRelay& t) { return t.Step == TurnStep::Ready || t.Step == TurnStep::Permitting ? t.Relayed : UdpEndpoint{}; }
UdpEndpoint RelayedPeer(const TurnRelay& t) { return t.Peer; }
void SetRelayedPeer(TurnRelay& t, UdpEndpoint peer) { t.Peer = peer; }

// Whatever comes from the server's endpoint and has room for a STUN header is claimed, even when
// it cannot be decoded, so that ENet does not take it for its own protocol. Until credentials set
// the server's port, everything is left to ENet.
int TakeRelayDatagram(TurnRelay& t, UdpEndpoint from, uint8_t*& bytes, size_t& size, uint32_t nowMs) {
    if (from != t.Server || t.Server.Port == 0 || size < STUN_HEADER_SIZE) return 0;
    // The decoded message holds a reference to its buffer: one of libre's own.
    mbuf* mb = mbuf_alloc(size);
    if (!mb) return 1;
    mbuf_write_mem(mb, bytes, size);
    mb->pos = 0;
    stun_msg* msg = nullptr;
    const int err = stun_msg_decode(&msg, mb, nullptr);
    // Drops our reference; the decoded message keeps the buffer alive through its own.
    mem_deref(mb);
    if (err != 0 || !msg) return 1;
    int taken = 1;
    const uint16_t cls = stun_msg_class(msg);
    const uint16_t method = stun_msg_method(msg);
    if (cls == STUN_CLASS_INDICATION && method == STUN_METHOD_DATA) {
        const stun_attr* peer = stun_msg_attr(msg, STUN_ATTR_XOR_PEER_ADDR);
        const stun_attr* data = stun_msg_attr(msg, STUN_ATTR_DATA);
        UdpEndpoint p;
        // Only the other side's public address has a permission; anything else is not ours.
        if (peer && data && ToEndpoint(peer->v.xor_peer_addr, p) && p.Ip == t.PeerPublic.Ip && t.Peer.Port != 0) {
            const size_t n = data->v.data.end - data->v.data.pos;
            if (n > 0 && n <= ENET_PROTOCOL_MAXIMUM_MTU) {
                // Copied out because the message, and the buffer its data points into, are
                // released before returning.
                t.Inside.assign(data->v.data.buf + data->v.data.pos, data->v.data.buf + data->v.data.end);
                bytes = t.Inside.data();
                size = t.Inside.size();
                taken = 2;
            }
        }
    } else if (t.Waiting && method == t.Method && std::memcmp(stun_msg_tid(msg), t.Tid, sizeof t.Tid) == 0) {
        // The first accepted answer clears Waiting or changes the id, so a duplicate falls through
        // here and is swallowed with 1.
        if (cls == STUN_CLASS_ERROR_RESP) TakeError(t, msg, nowMs);
        else if (cls == STUN_CLASS_SUCCESS_RESP) TakeSuccess(t, msg, nowMs);
    }
    mem_deref(msg);
    return taken;
}
