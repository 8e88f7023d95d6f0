#include "hosts/net/enet_transport.h"

#include <enet/enet.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <random>

#include "hosts/net/rendezvous.h"
#include "online/packets.h"

namespace {

constexpr enet_uint8 InputsChannel = 0;
constexpr enet_uint8 ControlChannel = 1;
constexpr enet_uint32 SilenceMs = 5000;
constexpr enet_uint32 GoodbyeMs = 300;
constexpr size_t HostPeers = 8;          // the player, connections waiting their turn, and refusals
constexpr size_t WaitingConnections = 4;
constexpr size_t KeptWhileWaiting = 16;  // datagrams of a connection waiting its turn
constexpr size_t LargestDatagram = 65536;
constexpr int ServiceRetries = 16;       // failed receives in one call before it gives up for now

struct EnetTransport;
// The transport whose host is being serviced: ENet's intercept callback carries no user pointer.
thread_local EnetTransport* Servicing = nullptr;

struct Waiting {
    ENetPeer* Peer;
    std::vector<Datagram> Arrived;
};

struct EnetTransport : Transport {
    ENetHost* Host = nullptr;
    ENetPeer* Peer = nullptr;
    bool Joined = false;  // ever connected
    bool Started = false;  // the session's handshake is done: nobody else gets in
    LinkStatus State = LinkStatus::Waiting;
    std::string Why;
    uint64_t RefusedPeers = 0;
    DroppedDatagrams Drops;
    std::deque<Waiting> Queue;  // connections that came while one was greeting
    std::vector<Datagram> Inbox;
    std::vector<uint8_t> Scratch = std::vector<uint8_t>(LargestDatagram);
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    std::unique_ptr<Rendezvous> Meeting;  // a session found through a lobby by its code
    bool Dialled = false;                 // the joiner's connection to the path found is out

    ~EnetTransport() override {
        if (Peer && State == LinkStatus::Connected) {
            // Whatever is queued (a goodbye above all) goes out before the link closes.
            enet_peer_disconnect_later(Peer, 0);
            ENetEvent e;
            const uint32_t until = Now() + GoodbyeMs;
            while (static_cast<int32_t>(until - Now()) > 0 && Service(e, 20) >= 0) {
                if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == Peer) break;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            }
        }
        if (Meeting) LeaveLobby(*Meeting);
        Meeting.reset();
        if (Host) enet_host_destroy(Host);
        enet_deinitialize();
    }

    // Datagrams too large for ENet's buffer are read whole here and dropped: ENet would take
    // the truncated read for a failed socket.
    void DropOversized() {
        for (int i = 0; i < 256; ++i) {
            const ssize_t n = recv(Host->socket, Scratch.data(), 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
            if (n <= static_cast<ssize_t>(ENET_PROTOCOL_MAXIMUM_MTU)) return;
            if (recv(Host->socket, Scratch.data(), Scratch.size(), MSG_DONTWAIT) < 0) return;
            ++Drops.Oversized;
        }
    }

    // After the handshake every datagram from the peer's address must carry ENet's checksum
    // seeded with the connection's random id, which nobody off the path can know; whatever
    // fails it is dropped before ENet reads a byte of it.
    bool BoundToPeer() {
        const ENetAddress& from = Host->receivedAddress;
        if (!Peer || State != LinkStatus::Connected || from.host != Peer->address.host || from.port != Peer->address.port)
            return true;
        const size_t size = Host->receivedDataLength;
        if (size < 2) return false;
        const uint16_t peerID = static_cast<uint16_t>(Host->receivedData[0] << 8 | Host->receivedData[1]);
        if (peerID & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
        const size_t at = peerID & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2;
        if (size < at + sizeof(enet_uint32)) return false;
        std::memcpy(Scratch.data(), Host->receivedData, size);
        enet_uint32 claimed;
        std::memcpy(&claimed, Scratch.data() + at, sizeof claimed);
        std::memcpy(Scratch.data() + at, &Peer->connectID, sizeof(enet_uint32));
        ENetBuffer whole{Scratch.data(), size};
        return enet_crc32(&whole, 1) == claimed;
    }

    static int ENET_CALLBACK Intercept(ENetHost*, ENetEvent*) {
        EnetTransport& t = *Servicing;
        const bool bound = t.BoundToPeer();
        t.DropOversized();
        if (bound) return 0;
        ++t.Drops.Unbound;
        return 1;
    }

    // enet_host_service, with the datagrams that are not the session's kept from it. A failed
    // receive has consumed one datagram (one that grew too large between the look ahead and
    // ENet's read): counted, and the service goes on.
    int Service(ENetEvent& e, uint32_t ms) {
        Servicing = this;
        DropOversized();
        int got = enet_host_service(Host, &e, ms);
        for (int retry = 0; got < 0 && retry < ServiceRetries; ++retry) {
            ++Drops.Failed;
            got = enet_host_service(Host, &e, 0);
        }
        Servicing = nullptr;
        return got;
    }

    void Send(Lane via, const std::vector<uint8_t>& bytes) override {
        if (!Peer || State != LinkStatus::Connected) return;
        const bool reliable = via == Lane::Control;
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(),
                                           reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
        if (!p) return;
        if (enet_peer_send(Peer, reliable ? ControlChannel : InputsChannel, p) != 0) enet_packet_destroy(p);
        enet_host_flush(Host);
    }

    void Refuse(ENetPeer* stranger) {
        ++RefusedPeers;
        Packet busy;
        busy.Type = PacketType::Refuse;
        busy.Reason = static_cast<uint8_t>(RefuseReason::Busy);
        std::vector<uint8_t> bytes = EncodePacket(busy);
        if (ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE))
            if (enet_peer_send(stranger, ControlChannel, p) != 0) enet_packet_destroy(p);
        enet_peer_disconnect_later(stranger, 0);
    }

    void Admit(ENetPeer* peer) {
        Peer = peer;
        Joined = true;
        State = LinkStatus::Connected;
        enet_peer_timeout(Peer, 0, SilenceMs, SilenceMs);
        if (Meeting) MeetingConnected(peer->address);
    }

    Waiting* FindWaiting(ENetPeer* peer) {
        for (Waiting& q : Queue)
            if (q.Peer == peer) return &q;
        return nullptr;
    }

    void Take(ENetEvent& e) {
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (Peer == nullptr && !Joined) Admit(e.peer);
                else if (e.peer != Peer && !Started && Queue.size() < WaitingConnections) Queue.push_back({e.peer, {}});
                else if (e.peer != Peer) Refuse(e.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                Datagram d;
                d.Via = e.channelID == ControlChannel ? Lane::Control : Lane::Inputs;
                d.Bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                if (e.peer == Peer && State == LinkStatus::Connected) Inbox.push_back(std::move(d));
                else if (Waiting* q = FindWaiting(e.peer); q && q->Arrived.size() < KeptWhileWaiting) q->Arrived.push_back(std::move(d));
                enet_packet_destroy(e.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                if (e.peer == Peer) {
                    State = LinkStatus::Closed;
                    Why = Joined ? "the other side closed the connection or stopped answering" : "no answer";
                    Peer = nullptr;
                } else {
                    std::erase_if(Queue, [&](const Waiting& q) { return q.Peer == e.peer; });
                }
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }

    // The lobby's steps, the probes and the relay go on beside ENet's own service.
    void StepMeeting() {
        Rendezvous& r = *Meeting;
        StepRendezvous(r, RendezvousClockMs());
        if (r.Stage == RendezvousStage::Failed && State != LinkStatus::Closed) {
            State = LinkStatus::Closed;
            Why = r.Problem;
        }
        if (!r.IsHost && r.Stage == RendezvousStage::Found && !Dialled) {
            Dialled = true;
            ENetAddress to;
            to.host = htonl(r.Peer.Ip);
            to.port = r.Peer.Port;
            if (!enet_host_connect(Host, &to, 2, 0)) {
                State = LinkStatus::Closed;
                Why = "cannot connect to " + FormatEndpoint(r.Peer);
            }
        }
    }

    void MeetingConnected(const ENetAddress& from) {
        Meeting->ConnectedMs = RendezvousClockMs();
        if (Meeting->IsHost) TakeHostConnection(*Meeting, UdpEndpoint{ntohl(from.host), from.port});
    }

    void Receive(std::vector<Datagram>& out, uint32_t ms) override {
        if (Meeting && State != LinkStatus::Closed) {
            StepMeeting();
            // Short waits while probing: the probes go out on time.
            if (Meeting->Stage != RendezvousStage::Found) ms = std::min<uint32_t>(ms, ProbeEveryMs / 3);
        }
        ENetEvent e;
        int got = Service(e, ms);
        while (got > 0) {
            Take(e);
            got = Service(e, 0);
        }
        for (Datagram& d : Inbox) out.push_back(std::move(d));
        Inbox.clear();
    }

    void DropPeer() override {
        if (Peer) enet_peer_disconnect_later(Peer, 0);
        enet_host_flush(Host);
        Peer = nullptr;
        Joined = false;
        State = LinkStatus::Waiting;
        Inbox.clear();
        if (Queue.empty()) return;
        // The next connection that came meanwhile, with what it has sent since.
        Waiting next = std::move(Queue.front());
        Queue.pop_front();
        Admit(next.Peer);
        Inbox = std::move(next.Arrived);
    }

    void SessionStarted() override {
        Started = true;
        for (const Waiting& q : Queue) Refuse(q.Peer);
        Queue.clear();
        enet_host_flush(Host);
    }

    LinkStatus Status() const override { return State; }
    std::string Problem() const override { return Why; }
    uint64_t Refused() const override { return RefusedPeers; }
    DroppedDatagrams Dropped() const override { return Drops; }
    uint32_t Now() override {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start).count());
    }
};

std::unique_ptr<EnetTransport> StartEnet(std::string& error) {
    if (enet_initialize() != 0) {
        error = "the network cannot be started";
        return nullptr;
    }
    return std::make_unique<EnetTransport>();
}

// Both sides checksum every datagram, seeded with the connection's id once connected; the id
// is drawn from the host's seed, which ENet would take from the clock and an address.
void BindDatagrams(ENetHost* host) {
    host->maximumPacketSize = MaxPacketBytes;
    host->checksum = enet_crc32;
    host->intercept = EnetTransport::Intercept;
    std::random_device entropy;
    host->randomSeed = entropy();
}

}  // namespace

Rendezvous* MeetingOf(Transport& link) {
    auto* t = dynamic_cast<EnetTransport*>(&link);
    return t ? t->Meeting.get() : nullptr;
}

std::unique_ptr<Transport> HostOnEnet(uint16_t port, uint16_t& boundPort, std::string& error) {
    auto t = StartEnet(error);
    if (!t) return nullptr;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    t->Host = enet_host_create(&address, HostPeers, 2, 0, 0);
    if (!t->Host) {
        error = "cannot open UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return nullptr;
    }
    BindDatagrams(t->Host);
    ENetAddress bound;
    boundPort = enet_socket_get_address(t->Host->socket, &bound) == 0 ? bound.port : port;
    return t;
}

std::unique_ptr<Transport> JoinOnEnet(const std::string& host, uint16_t port, std::string& error) {
    auto t = StartEnet(error);
    if (!t) return nullptr;
    ENetAddress address;
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error = "cannot find the host '" + host + "'";
        return nullptr;
    }
    address.port = port;
    t->Host = enet_host_create(nullptr, 1, 2, 0, 0);
    if (!t->Host) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    BindDatagrams(t->Host);
    if (!enet_host_connect(t->Host, &address, 2, 0)) {
        error = "cannot reach " + host + ":" + std::to_string(port);
        return nullptr;
    }
    return t;
}

std::unique_ptr<Transport> HostByCode(uint16_t port, const LobbyTarget& lobby, const std::string& publicName,
                                      std::string& error) {
    uint16_t bound = 0;
    std::unique_ptr<Transport> link = HostOnEnet(port, bound, error);
    if (!link) return nullptr;
    auto& t = static_cast<EnetTransport&>(*link);
    t.Meeting = std::make_unique<Rendezvous>();
    if (!StartHostingByCode(*t.Meeting, t.Host, lobby, publicName, RendezvousClockMs(), error)) return nullptr;
    AttachRendezvous(*t.Meeting);
    return link;
}

std::unique_ptr<Transport> JoinByCode(const LobbyTarget& lobby, const ConnectCode& code, std::string& error) {
    auto t = StartEnet(error);
    if (!t) return nullptr;
    // Bound at once: the lobby is told the port its local addresses are reached on.
    ENetAddress any;
    any.host = ENET_HOST_ANY;
    any.port = 0;
    t->Host = enet_host_create(&any, 1, 2, 0, 0);
    if (!t->Host) {
        error = "cannot open a UDP socket";
        return nullptr;
    }
    BindDatagrams(t->Host);
    t->Meeting = std::make_unique<Rendezvous>();
    if (!StartJoiningByCode(*t->Meeting, t->Host, lobby, code, RendezvousClockMs(), error)) return nullptr;
    AttachRendezvous(*t->Meeting);
    return t;
}
