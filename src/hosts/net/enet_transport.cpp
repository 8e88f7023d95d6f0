#include "hosts/net/enet_transport.h"

#include <enet/enet.h>

#include <chrono>

#include "online/packets.h"

namespace {

constexpr enet_uint8 InputsChannel = 0;
constexpr enet_uint8 ControlChannel = 1;
constexpr enet_uint32 SilenceMs = 5000;
constexpr enet_uint32 GoodbyeMs = 300;

struct EnetTransport : Transport {
    ENetHost* Host = nullptr;
    ENetPeer* Peer = nullptr;
    bool Joined = false;  // ever connected
    LinkStatus State = LinkStatus::Waiting;
    std::string Why;
    uint64_t RefusedPeers = 0;
    std::vector<Datagram> Inbox;
    std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();

    ~EnetTransport() override {
        if (Peer && State == LinkStatus::Connected) {
            // Whatever is queued (a goodbye above all) goes out before the link closes.
            enet_peer_disconnect_later(Peer, 0);
            ENetEvent e;
            const uint32_t until = Now() + GoodbyeMs;
            while (static_cast<int32_t>(until - Now()) > 0 && enet_host_service(Host, &e, 20) >= 0) {
                if (e.type == ENET_EVENT_TYPE_DISCONNECT && e.peer == Peer) break;
                if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
            }
        }
        if (Host) enet_host_destroy(Host);
        enet_deinitialize();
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

    void Take(ENetEvent& e) {
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (Peer == nullptr && !Joined) {
                    Peer = e.peer;
                    Joined = true;
                    State = LinkStatus::Connected;
                    enet_peer_timeout(Peer, 0, SilenceMs, SilenceMs);
                } else if (e.peer != Peer) {
                    Refuse(e.peer);
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (e.peer == Peer && State == LinkStatus::Connected) {
                    Datagram d;
                    d.Via = e.channelID == ControlChannel ? Lane::Control : Lane::Inputs;
                    d.Bytes.assign(e.packet->data, e.packet->data + e.packet->dataLength);
                    Inbox.push_back(std::move(d));
                }
                enet_packet_destroy(e.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (e.peer == Peer) {
                    State = LinkStatus::Closed;
                    Why = Joined ? "the other side closed the connection or stopped answering" : "no answer";
                    Peer = nullptr;
                }
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }

    void Receive(std::vector<Datagram>& out, uint32_t ms) override {
        ENetEvent e;
        int got = enet_host_service(Host, &e, ms);
        while (got > 0) {
            Take(e);
            got = enet_host_service(Host, &e, 0);
        }
        if (got < 0 && State != LinkStatus::Closed) {
            State = LinkStatus::Closed;
            Why = "the network failed";
        }
        for (Datagram& d : Inbox) out.push_back(std::move(d));
        Inbox.clear();
    }

    LinkStatus Status() const override { return State; }
    std::string Problem() const override { return Why; }
    uint64_t Refused() const override { return RefusedPeers; }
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

}  // namespace

std::unique_ptr<Transport> HostOnEnet(uint16_t port, uint16_t& boundPort, std::string& error) {
    auto t = StartEnet(error);
    if (!t) return nullptr;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    // Room for one player and for one more to be told the game is taken.
    t->Host = enet_host_create(&address, 2, 2, 0, 0);
    if (!t->Host) {
        error = "cannot open UDP port " + std::to_string(port) + " (in use, or not allowed)";
        return nullptr;
    }
    t->Host->maximumPacketSize = MaxPacketBytes;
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
    t->Host->maximumPacketSize = MaxPacketBytes;
    if (!enet_host_connect(t->Host, &address, 2, 0)) {
        error = "cannot reach " + host + ":" + std::to_string(port);
        return nullptr;
    }
    return t;
}
