/*
 * Runs one side's search for the other player as a state machine in one Rendezvous record, moved
 * by StepRendezvous when something falls due and by TakeRendezvousDatagram when something arrives
 * on the ENet socket. A host goes from Asking to Waiting when its code is granted, a joiner from
 * Asking to Finding when the lobby introduces the two. While Finding, probes prove which addresses
 * work; the joiner settles on one, and the host reaches Found through TakeHostConnection. Start a
 * search before AttachRendezvous, which reads the host pointer that starting sets. ListLobbyGames
 * stands apart, blocking on its own socket.
 */
#include "hosts/net/rendezvous.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cstring>
#include <random>

#include "hosts/net/turn_relay.h"

namespace {

constexpr uint8_t ProbeMagic[4] = {'K', 'R', 'P', 'H'};
constexpr uint32_t AskEveryMs = 400;
constexpr uint32_t AskTries = 8;           // the lobby is given up after about 3 s
constexpr uint32_t LongestPunchInMs = 2000;  // whatever the lobby says
// Sources past the eighth still get their probes answered but are not remembered, so a host does
// not let ENet traffic in from them.
constexpr size_t MostVerified = 8;

// UdpEndpoint keeps the address in host byte order, ENet in network order; the port is in host
// order in both.
ENetAddress ToEnet(UdpEndpoint e) {
    ENetAddress a;
    a.host = htonl(e.Ip);
    a.port = e.Port;
    return a;
}

// Writes straight to ENet's socket, past its protocol, so the datagram leaves from the port the
// game plays on. Unset endpoints are skipped here, which lets callers pass an address they may not
// have yet. The send's result is not looked at: whatever matters is sent again.
void SendRaw(Rendezvous& r, UdpEndpoint to, const std::vector<uint8_t>& bytes) {
    if (!r.Host || to.Ip == 0 || to.Port == 0) return;
    ENetAddress a = ToEnet(to);
    ENetBuffer b;
    b.data = const_cast<uint8_t*>(bytes.data());
    b.dataLength = bytes.size();
    enet_socket_send(r.Host->socket, &a, &b, 1);
}

// The first byte is the highest: 10, 0, 0, 5 becomes 0x0A000005. Another family, port 0 or an
// all-zero address gives false.
bool ToUdp(const LobbyEndpoint& e, UdpEndpoint& out) {
    if (e.Family != 4 || e.Port == 0) return false;
    out.Ip = (uint32_t(e.Address[0]) << 24) | (uint32_t(e.Address[1]) << 16) | (uint32_t(e.Address[2]) << 8) |
             uint32_t(e.Address[3]);
    out.Port = e.Port;
    return out.Ip != 0;
}

// StepPaths sets the same phase step after step; the comparison keeps PhaseChanged for real
// changes.
void SetPhase(Rendezvous& r, std::string phase) {
    if (r.Phase == phase) return;
    r.Phase = std::move(phase);
    r.PhaseChanged = true;
}

// StepRendezvous returns at once in this stage, so requests, keep-alives and probes all stop.
void Fail(Rendezvous& r, std::string why) {
    r.Stage = RendezvousStage::Failed;
    r.Problem = std::move(why);
}

// There is one slot for a pending request, and a zero Request marks it free. A new request
// replaces the one waiting, whose answer then counts as stale, so callers that can wait check for
// a free slot first.
void Ask(Rendezvous& r, LobbyMessage m, uint32_t nowMs) {
    m.Request = r.NextRequest++;
    r.Ask = std::move(m);
    r.AskTries = 1;
    r.AskedMs = nowMs;
    SendRaw(r, r.Lobby, EncodeLobbyRequest(r.Ask));
}

// The name lookup blocks the caller until the resolver answers.
bool Resolve(const LobbyTarget& lobby, UdpEndpoint& out, std::string& error) {
    ENetAddress a;
    if (enet_address_set_host(&a, lobby.Host.c_str()) != 0) {
        error = "cannot find the lobby '" + lobby.Host + "'";
        return false;
    }
    out.Ip = ntohl(a.host);
    out.Port = lobby.Port;
    return true;
}

// Asks the socket itself, since a host may have been bound to whatever port the system chose. 0 on
// failure, and ToUdp turns down an endpoint with port 0.
uint16_t BoundPort(_ENetHost* host) {
    ENetAddress bound;
    return enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : 0;
}

bool IsPeerLocal(const Rendezvous& r, UdpEndpoint e) {
    return std::find(r.PeerLocals.begin(), r.PeerLocals.end(), e) != r.PeerLocals.end();
}

// The public address first: a player with no router has it among its local ones too. A source
// that is neither is the other router's fresh mapping toward us: a punched hole.
PathKind PathOf(const Rendezvous& r, UdpEndpoint from, bool punched) {
    // TakeRendezvousDatagram has already put the relayed address in place of the TURN server's, so
    // this comparison recognises the relay.
    if (r.Relay && RelayedPeer(*r.Relay) == from) return PathKind::Relay;
    if (from == r.PeerPublic) return punched ? PathKind::Punched : PathKind::PublicAddress;
    if (IsPeerLocal(r, from)) return PathKind::HomeNetwork;
    return PathKind::Punched;
}

// Repeated probes from one source take a single place.
void Verify(Rendezvous& r, UdpEndpoint from) {
    if (std::find(r.Verified.begin(), r.Verified.end(), from) != r.Verified.end()) return;
    if (r.Verified.size() < MostVerified) r.Verified.push_back(from);
}

// The joiner takes the first source the host proved itself from: the host's own mapping
// toward us, whatever port its router chose for it.
void Choose(Rendezvous& r, UdpEndpoint e, PathKind path, uint32_t nowMs) {
    // Later probes find the stage already Found and cannot move the session to another address.
    if (r.Stage != RendezvousStage::Finding) return;
    r.Peer = e;
    r.Path = path;
    r.FoundMs = nowMs;
    r.Stage = RendezvousStage::Found;
    SetPhase(r, std::string("connecting: ") + DescribePath(path));
}

void TakeIntroduction(Rendezvous& r, const LobbyMessage& m, uint32_t nowMs) {
    // The code and role must be ours; the host's code came with Granted, the joiner's was typed in
    // and set at the start.
    if (m.Code != r.Code || m.Role != (r.IsHost ? LobbyRole::Host : LobbyRole::Joiner)) return;
    if (r.Stage == RendezvousStage::Finding && m.Pairing == r.Intro.Pairing) return;  // sent again
    // An introduction counts only before probing starts; a later one would reset the addresses and
    // deadlines of a search under way.
    if (r.Stage != RendezvousStage::Waiting && r.Stage != RendezvousStage::Asking) return;
    r.Intro = m;
    r.PeerLocals.clear();
    for (const LobbyEndpoint& e : m.Locals) {
        UdpEndpoint u;
        if (ToUdp(e, u)) r.PeerLocals.push_back(u);
    }
    // Cleared first, so an unusable address leaves no earlier one behind; SendRaw skips it while
    // it is unset.
    r.PeerPublic = UdpEndpoint{};
    ToUdp(m.PeerPublic, r.PeerPublic);
    r.IntroducedMs = nowMs;
    // The deadlines in StepPaths count from this moment, not from the introduction. At 10000, a
    // PunchInMs of 300 gives 10300, while 9000 is cut to 2000 and gives 12000.
    r.PunchFromMs = nowMs + std::min<uint32_t>(m.PunchInMs, LongestPunchInMs);
    r.NextProbeMs = r.PunchFromMs;
    r.Stage = RendezvousStage::Finding;
    // A keep-alive with the pairing tells the lobby the introduction came: it stops repeating it.
    if (r.IsHost) r.NextKeepAliveMs = nowMs;
    SetPhase(r, "trying a direct path");
}

// Request 0 marks a message the lobby sent unasked, such as an introduction; any other number must
// match the pending request.
void TakeLobbyMessage(Rendezvous& r, const LobbyMessage& m, uint32_t nowMs) {
    const bool answer = m.Request != 0 && m.Request == r.Ask.Request;
    if (m.Request != 0 && !answer) return;  // a stale answer
    // Stops StepLobby from repeating the request and frees the slot for the next one.
    if (answer) r.Ask.Request = 0;
    switch (m.Kind) {
        case LobbyKind::Granted:
            if (!answer || !r.IsHost || r.Stage != RendezvousStage::Asking) return;
            r.Code = m.Code;
            r.HostToken = m.HostToken;
            // 0 becomes 1000 ms, 20 becomes 20000 and 600 becomes 60000. Without the lower bound,
            // a zero would make a keep-alive due at every step.
            r.KeepAliveMs = std::clamp<uint32_t>(m.KeepAliveSeconds, 1, 60) * 1000;
            r.NextKeepAliveMs = nowMs + r.KeepAliveMs;
            r.Stage = RendezvousStage::Waiting;
            SetPhase(r, "code " + r.Code.Text() + ": waiting for a player");
            break;
        case LobbyKind::Introduction: TakeIntroduction(r, m, nowMs); break;
        case LobbyKind::RelayCredentials:
            if (answer && r.Relay) TakeRelayCredentials(*r.Relay, m, nowMs);
            break;
        case LobbyKind::PeerRelayAddress: {
            UdpEndpoint relayed;
            // Pairing 0 means no introduction yet, and an address for another pairing would lead
            // to the wrong player.
            if (r.Intro.Pairing == 0 || m.Pairing != r.Intro.Pairing || !ToUdp(m.Relayed, relayed)) return;
            if (answer) r.RelayTold = true;
            // Our own, echoed, says it was passed on; the other side's is where ours go.
            else r.PeerRelayed = relayed;
            // The other side may reach its relay step before us; the address then waits in
            // PeerRelayed until StepPaths makes our relay.
            if (r.Relay && r.PeerRelayed.Port) SetRelayedPeer(*r.Relay, r.PeerRelayed);
            break;
        }
        case LobbyKind::Error:
            if (!answer) return;
            // Before the introduction an error ends the search. Afterwards only a missing relay
            // matters, as probing does not depend on the lobby.
            if (r.Stage == RendezvousStage::Asking || r.Stage == RendezvousStage::Waiting)
                Fail(r, std::string("the lobby says: ") + DescribeLobbyError(m.Reason));
            else if (r.Relay && m.Reason == LobbyError::NoRelay)
                RelayRefused(*r.Relay, "the lobby has no relay to offer");
            break;
        default: break;
    }
}

// Knowing the pairing is the proof of identity, wherever the datagram came from. Probes are still
// answered once Found, because the other side may not have heard from us yet.
void TakeProbe(Rendezvous& r, UdpEndpoint from, const ProbeMessage& p, uint32_t nowMs) {
    if (r.Stage != RendezvousStage::Finding && r.Stage != RendezvousStage::Found) return;
    if (p.Pairing != r.Intro.Pairing || r.Intro.Pairing == 0) return;
    Verify(r, from);
    if (p.Kind == ProbeKind::Probe) {
        ProbeMessage answer{ProbeKind::Answer, r.Intro.Pairing, static_cast<uint8_t>(r.HostPunching ? ProbeHostPunching : 0)};
        SendRaw(r, from, EncodeProbe(answer));
    }
    // The host only records the source: the joiner picks the path, and its ENet connection shows
    // the host which one.
    if (r.IsHost) return;
    // The host sends probes only once it is punching, so a probe reaching the joiner means a
    // punched path. An answer without the flag came from a host that had sent none: its public
    // address let us in unasked.
    Choose(r, from, PathOf(r, from, p.Kind == ProbeKind::Probe || (p.Flags & ProbeHostPunching)), nowMs);
}

// Tries every known address in the same round. The relayed one is the other side's address on its
// relay, and the probe goes there unwrapped from our own socket.
void SendProbes(Rendezvous& r) {
    const std::vector<uint8_t> probe = EncodeProbe(ProbeMessage{ProbeKind::Probe, r.Intro.Pairing, 0});
    for (UdpEndpoint e : r.PeerLocals) SendRaw(r, e, probe);
    SendRaw(r, r.PeerPublic, probe);
    if (r.Relay) {
        const UdpEndpoint relayed = RelayedPeer(*r.Relay);
        if (relayed.Port) SendRaw(r, relayed, probe);
    }
}

// The relay is allocated, then the other side is told our address on it through the lobby.
void StepRelayPath(Rendezvous& r, uint32_t nowMs) {
    StepTurnRelay(*r.Relay, nowMs);
    if (!RelayProblem(*r.Relay).empty()) {
        Fail(r, "no direct path to the other player opened, and the relay failed: " + RelayProblem(*r.Relay));
        return;
    }
    const UdpEndpoint own = OwnRelayed(*r.Relay);
    // Waits until the relay has given us an address and the request slot is free, so that the
    // credentials request is not replaced before it is answered. RelayTold ends the telling once
    // the lobby has confirmed it.
    if (own.Port && !r.RelayTold && r.Ask.Request == 0) {
        LobbyMessage tell;
        tell.Kind = LobbyKind::RelayAddress;
        tell.Pairing = r.Intro.Pairing;
        tell.Relayed.Family = 4;
        for (int b = 0; b < 4; ++b) tell.Relayed.Address[b] = static_cast<uint8_t>(own.Ip >> (24 - 8 * b));
        tell.Relayed.Port = own.Port;
        Ask(r, tell, nowMs);
    }
}

void StepLobby(Rendezvous& r, uint32_t nowMs) {
    // Ask sends the first copy at 0 ms; repeats follow at 400 and so on to 2800, the eighth, and
    // at 3200 the request is given up. Copies share one Request number, so an answer to any of
    // them counts.
    if (r.Ask.Request != 0 && nowMs - r.AskedMs >= AskEveryMs) {
        if (r.AskTries >= AskTries) {
            r.Ask.Request = 0;
            if (r.Stage == RendezvousStage::Asking || r.Stage == RendezvousStage::Waiting)
                Fail(r, "the lobby at " + FormatEndpoint(r.Lobby) + " does not answer");
            else if (r.Relay)
                RelayRefused(*r.Relay, "the lobby did not answer for relay credentials");
            return;
        }
        ++r.AskTries;
        r.AskedMs = nowMs;
        SendRaw(r, r.Lobby, EncodeLobbyRequest(r.Ask));
    }
    // Goes on through Waiting and Finding until LeaveLobby clears the token. The signed difference
    // survives the clock's wrap: now 5 against a due time of 0xFFFFFFFB gives 10, which is due.
    if (r.IsHost && r.Stage != RendezvousStage::Asking && r.Stage != RendezvousStage::Failed && r.Ask.Request == 0 &&
        r.HostToken != 0 && static_cast<int32_t>(nowMs - r.NextKeepAliveMs) >= 0) {
        r.NextKeepAliveMs = nowMs + r.KeepAliveMs;
        LobbyMessage k;
        k.Kind = LobbyKind::KeepAlive;
        k.Code = r.Code;
        k.HostToken = r.HostToken;
        k.Pairing = r.Intro.Pairing;
        Ask(r, k, nowMs);
    }
}

// Counted from PunchFromMs: the joiner probes alone until 400 ms, both sides probe from then on,
// the relay joins in at 1600 and the search fails at 5000. Earlier paths are still probed while
// the relay is being set up.
void StepPaths(Rendezvous& r, uint32_t nowMs) {
    if (r.Stage != RendezvousStage::Finding || static_cast<int32_t>(nowMs - r.PunchFromMs) < 0) return;
    const uint32_t since = nowMs - r.PunchFromMs;
    // The host keeps still at first: what gets through then needed no hole in its router.
    if (r.IsHost && !r.HostPunching && since >= DirectMs) r.HostPunching = true;
    if (since >= DirectMs && !r.Relay) SetPhase(r, "punching through the routers");
    if (since >= PunchMs && !r.Relay) {
        if (!r.Intro.RelayOffered) {
            Fail(r, "no direct path to the other player opened, and the lobby offers no relay (it has no TURN server set)");
            return;
        }
        SetPhase(r, "trying the relay");
        // Made once, as the condition above requires no relay yet. The Rendezvous owns it and
        // stops it in its destructor.
        r.Relay = StartTurnRelay(r.Host, r.PeerPublic, nowMs);
        if (r.PeerRelayed.Port) SetRelayedPeer(*r.Relay, r.PeerRelayed);
        LobbyMessage ask;
        ask.Kind = LobbyKind::RelayRequest;
        ask.Pairing = r.Intro.Pairing;
        // Sent without waiting for a free slot: a pending keep-alive gives way to the relay
        // request.
        Ask(r, ask, nowMs);
    }
    if (r.Relay) StepRelayPath(r, nowMs);
    // StepRelayPath may have failed the search; going on could replace its reason with the
    // timeout's.
    if (r.Stage == RendezvousStage::Failed) return;
    if (since >= ConnectMs) {
        Fail(r, "no path to the other player opened within 5 s");
        return;
    }
    // The joiner's first round is due at PunchFromMs itself. The next is counted from now, not
    // from the time it was due, so a late step sends one round and not a burst.
    if (static_cast<int32_t>(nowMs - r.NextProbeMs) >= 0 && (!r.IsHost || r.HostPunching)) {
        r.NextProbeMs = nowMs + ProbeEveryMs;
        SendProbes(r);
    }
}

// Expects a fresh Rendezvous: the stage, introduction and verified sources of an earlier search
// are not reset. If the lobby's name does not resolve, Host is left unset and nothing is sent.
bool StartAsking(Rendezvous& r, _ENetHost* host, const LobbyTarget& lobby, uint32_t nowMs, std::string& error) {
    if (!Resolve(lobby, r.Lobby, error)) return false;
    r.Host = host;
    r.OwnLocals = LocalEndpoints(BoundPort(host));
    SetPhase(r, "asking the lobby at " + lobby.Host + ":" + std::to_string(lobby.Port));
    r.StartedMs = nowMs;
    return true;
}

}  // namespace

// Detaching comes first, so that no datagram is led to a record being torn down. It writes to the
// ENet host, which must therefore still exist if it is attached.
Rendezvous::~Rendezvous() {
    DetachRendezvous(*this);
    StopTurnRelay(Relay);
}

namespace {

// A process holds a session or two at most: a few rows suffice.
constexpr size_t MostAttached = 8;
// One attached host; a null Host marks a free row.
struct AttachedHost {
    _ENetHost* Host = nullptr;
    Rendezvous* Meeting = nullptr;
    ENetInterceptCallback Before = nullptr;  // the transport's own checks, which still see all ENet reads
};
// Shared by the whole process without a lock: attaching, detaching and servicing these hosts
// belong on one thread.
AttachedHost Attached[MostAttached];

int ENET_CALLBACK InterceptDatagram(ENetHost* host, ENetEvent* event) {
    for (AttachedHost& row : Attached) {
        if (row.Host != host) continue;
        Rendezvous* r = row.Meeting;
        UdpEndpoint from{ntohl(host->receivedAddress.host), host->receivedAddress.port};
        uint8_t* bytes = host->receivedData;
        size_t size = host->receivedDataLength;
        const int taken = TakeRendezvousDatagram(*r, from, bytes, size, RendezvousClockMs());
        // A dropped datagram (-1) is also reported as 1, "handled": ENet takes -1 from an
        // intercept as an error of the whole service call.
        if (taken != 0) return 1;
        // A relayed datagram reaches ENet as if it came from the other side's relayed address.
        host->receivedData = bytes;
        host->receivedDataLength = size;
        host->receivedAddress.host = htonl(from.Ip);
        host->receivedAddress.port = from.Port;
        return row.Before ? row.Before(host, event) : 0;
    }
    return 0;
}

}  // namespace

// Cut to 32 bits, it wraps after about 49.7 days, so times are compared by their difference and
// not directly.
uint32_t RendezvousClockMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// With all rows taken, the host keeps the intercept it had and its datagrams do not pass through
// here.
void AttachRendezvous(Rendezvous& r) {
    for (AttachedHost& row : Attached)
        if (!row.Host) {
            // The old intercept is saved before the next line replaces it.
            row = {r.Host, &r, r.Host->intercept};
            r.Host->intercept = InterceptDatagram;
            return;
        }
}

// Does nothing for a rendezvous that is not attached, so it may be called again. It puts back the
// intercept found at attaching, so one installed on top later must be removed first.
void DetachRendezvous(Rendezvous& r) {
    for (AttachedHost& row : Attached)
        if (row.Meeting == &r) {
            if (row.Host) row.Host->intercept = row.Before;
            row = AttachedHost{};
        }
}

const char* DescribePath(PathKind path) {
    switch (path) {
        case PathKind::HomeNetwork: return "direct (the same home network)";
        case PathKind::PublicAddress: return "direct (the public address)";
        case PathKind::Punched: return "punched through the routers";
        case PathKind::Relay: return "through the relay";
        case PathKind::None: break;
    }
    return "none";
}

// Bytes 0 to 3 are the magic, 4 the kind, 5 to 12 the pairing with its lowest byte first, 13 the
// flags. A pairing of 0x0102 is written as 02 01 and six zeros.
std::vector<uint8_t> EncodeProbe(const ProbeMessage& p) {
    std::vector<uint8_t> out(ProbeMagic, ProbeMagic + 4);
    out.push_back(static_cast<uint8_t>(p.Kind));
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(p.Pairing >> (8 * i)));
    out.push_back(p.Flags);
    return out;
}

// ENet's traffic shares the socket, so the size, magic, kind and flags must all fit before a
// datagram counts as a probe. `out` is written only then.
bool DecodeProbe(const uint8_t* bytes, size_t size, ProbeMessage& out) {
    if (size != ProbeBytes || std::memcmp(bytes, ProbeMagic, 4) != 0) return false;
    if (bytes[4] != static_cast<uint8_t>(ProbeKind::Probe) && bytes[4] != static_cast<uint8_t>(ProbeKind::Answer))
        return false;
    if (bytes[13] & ~ProbeHostPunching) return false;
    out.Kind = static_cast<ProbeKind>(bytes[4]);
    out.Pairing = 0;
    for (int i = 0; i < 8; ++i) out.Pairing |= static_cast<uint64_t>(bytes[5 + i]) << (8 * i);
    out.Flags = bytes[13];
    return true;
}

// Splits at the last colon. The number must run to the end of the text: "host:70x" and "host:" are
// both refused. `error` is only a phrase, for the caller to put its own words before, and `out` is
// untouched on failure.
bool ParseHostPort(const std::string& text, LobbyTarget& out, std::string& error) {
    const size_t colon = text.rfind(':');
    unsigned port = 0;
    const char* last = text.c_str() + text.size();
    if (colon == std::string::npos || colon == 0) {
        error = "a host before the colon and a port after it";
        return false;
    }
    auto [end, ec] = std::from_chars(text.c_str() + colon + 1, last, port);
    if (ec != std::errc() || end != last || port < 1 || port > 65535) {
        error = "a port from 1 to 65535 after the colon";
        return false;
    }
    out.Host = text.substr(0, colon);
    out.Port = static_cast<uint16_t>(port);
    return true;
}

bool ParseLobbyTarget(const std::string& text, LobbyTarget& out, std::string& error) {
    if (ParseHostPort(text, out, error)) return true;
    error = "the lobby is HOST:PORT, " + error;
    return false;
}

// True means only that the request is on its way; the code comes later, with Granted, and a silent
// lobby shows up as a Failed stage.
bool StartHostingByCode(Rendezvous& r, _ENetHost* host, const LobbyTarget& lobby, const std::string& publicName,
                        uint32_t nowMs, std::string& error) {
    r.IsHost = true;
    if (!StartAsking(r, host, lobby, nowMs, error)) return false;
    LobbyMessage m;
    m.Kind = LobbyKind::RegisterHost;
    m.Locals = r.OwnLocals;
    m.Name = publicName;
    Ask(r, m, nowMs);
    return true;
}

bool StartJoiningByCode(Rendezvous& r, _ENetHost* host, const LobbyTarget& lobby, const ConnectCode& code,
                        uint32_t nowMs, std::string& error) {
    r.IsHost = false;
    if (!StartAsking(r, host, lobby, nowMs, error)) return false;
    // Must be set before datagrams are handled, as TakeIntroduction compares it with the
    // introduction's code.
    r.Code = code;
    LobbyMessage m;
    m.Kind = LobbyKind::Join;
    m.Code = code;
    m.Locals = r.OwnLocals;
    Ask(r, m, nowMs);
    return true;
}

// To be called often: probes are due every 60 ms, and nothing here waits or catches up. A relay is
// stepped once per call, by StepPaths while Finding and below once Found.
void StepRendezvous(Rendezvous& r, uint32_t nowMs) {
    if (r.Stage == RendezvousStage::Failed) return;
    StepLobby(r, nowMs);
    StepPaths(r, nowMs);
    // The relay's allocation and permission are kept up as long as the session plays over it.
    if (r.Relay && r.Stage == RendezvousStage::Found) StepTurnRelay(*r.Relay, nowMs);
}

int TakeRendezvousDatagram(Rendezvous& r, UdpEndpoint& from, uint8_t*& bytes, size_t& size, uint32_t nowMs) {
    if (r.Relay) {
        // The relay's own answers are taken; what the other side sent through it is handed on
        // as if it came from the other side's relayed address.
        const int relayed = TakeRelayDatagram(*r.Relay, from, bytes, size, nowMs);
        if (relayed == 1) return 1;
        if (relayed == 2) from = RelayedPeer(*r.Relay);
    }
    // Whatever comes from the lobby's address ends here, even if it cannot be decoded, so ENet
    // never sees it.
    if (from == r.Lobby) {
        LobbyMessage m;
        const LobbyDecode decoded = DecodeLobbyMessage(bytes, size, m);
        if (decoded == LobbyDecode::Ok) TakeLobbyMessage(r, m, nowMs);
        // A lobby of another version answers in its own: it is told rather than waited out.
        else if (decoded == LobbyDecode::OtherVersion && m.Request != 0 && m.Request == r.Ask.Request &&
                 (r.Stage == RendezvousStage::Asking || r.Stage == RendezvousStage::Waiting))
            Fail(r, "the lobby speaks another version of the game's protocol (" + std::to_string(m.Version) +
                        ", this game " + std::to_string(LobbyProtocolVersion) + ")");
        return 1;
    }
    // Looked at after the relay's unwrapping, so a probe that came through the relay verifies the
    // relayed address.
    ProbeMessage p;
    if (DecodeProbe(bytes, size, p)) {
        TakeProbe(r, from, p, nowMs);
        return 1;
    }
    // The joiner lets ENet in only from the address it chose. The host accepts each verified
    // source, as it cannot know which one the joiner will connect from.
    if (r.Stage == RendezvousStage::Found && from == r.Peer) return 0;
    if (r.IsHost && std::find(r.Verified.begin(), r.Verified.end(), from) != r.Verified.end()) return 0;
    return -1;
}

void LeaveLobby(Rendezvous& r) {
    if (!r.IsHost || r.HostToken == 0) return;
    LobbyMessage m;
    m.Kind = LobbyKind::Leave;
    m.Code = r.Code;
    m.HostToken = r.HostToken;
    // Not put in the Ask slot, so it is not repeated by StepLobby, and an answer to it is dropped
    // as stale.
    m.Request = r.NextRequest++;
    // Twice: a lost Leave would keep the code until its keep-alive lapses.
    const std::vector<uint8_t> bytes = EncodeLobbyRequest(m);
    SendRaw(r, r.Lobby, bytes);
    SendRaw(r, r.Lobby, bytes);
    // Ends the keep-alives and makes a second call do nothing.
    r.HostToken = 0;
}

// PathOf is told whether we had begun punching: a joiner that got in at our public counterpart
// address before that came by the direct path, not a punched one.
void TakeHostConnection(Rendezvous& r, UdpEndpoint peer) {
    LeaveLobby(r);
    r.Peer = peer;
    r.Path = PathOf(r, peer, r.HostPunching);
    r.FoundMs = RendezvousClockMs();
    r.Stage = RendezvousStage::Found;
    SetPhase(r, std::string("connected: ") + DescribePath(r.Path));
}

// Returns an empty list if the system cannot be asked, and stops at MaxLocalEndpoints. Interfaces
// without an address have a null ifa_addr, hence the first check.
std::vector<LobbyEndpoint> LocalEndpoints(uint16_t port) {
    std::vector<LobbyEndpoint> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (ifaddrs* i = list; i && out.size() < MaxLocalEndpoints; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        const uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
        LobbyEndpoint e;
        e.Family = 4;
        for (int b = 0; b < 4; ++b) e.Address[b] = static_cast<uint8_t>(ip >> (24 - 8 * b));
        e.Port = port;
        out.push_back(e);
    }
    freeifaddrs(list);
    return out;
}

// Blocks the caller for up to about `waitMs`, besides the name lookup. On a failure partway,
// `games` holds the pages that did come.
bool ListLobbyGames(const LobbyTarget& lobby, std::vector<ListedGame>& games, uint32_t waitMs, std::string& error) {
    UdpEndpoint at;
    if (!Resolve(lobby, at, error)) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        error = "cannot open a UDP socket";
        return false;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(at.Ip);
    to.sin_port = htons(at.Port);
    games.clear();
    const auto start = std::chrono::steady_clock::now();
    // Never below 0, since a negative timeout would make poll wait forever. With a `waitMs` of
    // 2000 and 700 ms spent, 1300 are left.
    auto left = [&] {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        return static_cast<int>(std::max<int64_t>(0, int64_t(waitMs) - spent.count()));
    };
    std::mt19937 pick(std::random_device{}());
    bool done = false;
    // A page at a time, each asked again until answered; bounded by the list's own limit.
    for (size_t page = 0; page < MaxListedGames && !done && left() > 0; ++page) {
        LobbyMessage ask;
        ask.Kind = LobbyKind::ListGames;
        ask.First = static_cast<uint8_t>(games.size());
        // The lowest bit keeps the number from being 0, which marks a message nobody asked for.
        ask.Request = pick() | 1;
        const std::vector<uint8_t> bytes = EncodeLobbyRequest(ask);
        bool answered = false;
        // A silent lobby costs up to four waits of 500 ms, about 2 s a page, or less when `waitMs`
        // runs out.
        for (int tries = 0; tries < 4 && !answered && left() > 0; ++tries) {
            sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd p{fd, POLLIN, 0};
            while (!answered && poll(&p, 1, std::min(left(), 500)) > 0) {
                // One byte more than the longest message, so an oversized datagram shows as too
                // long instead of being cut to a valid length.
                uint8_t in[MaxLobbyMessageBytes + 1];
                sockaddr_in from{};
                socklen_t fromSize = sizeof from;
                const ssize_t n = recvfrom(fd, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
                if (n <= 0 || from.sin_addr.s_addr != to.sin_addr.s_addr || from.sin_port != to.sin_port) continue;
                LobbyMessage m;
                if (DecodeLobbyMessage(in, static_cast<size_t>(n), m) != LobbyDecode::Ok || m.Request != ask.Request) continue;
                answered = true;
                if (m.Kind == LobbyKind::Error) {
                    error = std::string("the lobby says: ") + DescribeLobbyError(m.Reason);
                    close(fd);
                    return false;
                }
                // A reply for another page adds nothing, and the outer loop asks for the same
                // position again under a new number.
                if (m.Kind != LobbyKind::GameList || m.First != games.size()) continue;
                for (const ListedGame& g : m.Games)
                    if (games.size() < MaxListedGames) games.push_back(g);
                // An empty page ends the list even below Total; otherwise the same position would
                // be asked for again and again.
                done = m.Games.empty() || games.size() >= m.Total;
            }
        }
        if (!answered) {
            error = "the lobby at " + lobby.Host + ":" + std::to_string(lobby.Port) + " does not answer";
            close(fd);
            return false;
        }
    }
    close(fd);
    return true;
}
