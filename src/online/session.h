// One online session between two copies of the game, over any transport: the handshake,
// the exchange of both players' input by wait, round trips, state hashes and the end.
// The session never touches the game's state; the waits of the game ask it for events.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/platform/platform.h"
#include "online/packets.h"
#include "online/transport.h"

struct GameState;

constexpr uint8_t MaxInputDelay = 8;
constexpr uint32_t SilenceLimitMs = 5000;

enum class SessionEnd : uint8_t {
    None,
    WeLeft,         // this side quit or went back to its title
    PeerLeft,       // the other side quit or went back to its title
    Desync,         // the two games differ
    Lost,           // the link closed or fell silent
};

struct SessionStats {
    uint64_t Malformed = 0, Oversized = 0, OutOfWindow = 0, Foreign = 0;  // dropped datagrams
    uint64_t IgnoredByes = 0;   // desync goodbyes naming a wait that cannot have parted
    uint64_t PacketsSent = 0, PacketsReceived = 0, BytesSent = 0, BytesReceived = 0;
    uint64_t StalledWaits = 0;  // waits that had to wait for the other side's input
    uint64_t StalledMs = 0;
    uint32_t FirstMs = 0;       // the link's clock when the session started
    uint32_t LastMs = 0;        // and when it ended
};

struct Session {
    Transport* Link = nullptr;
    bool IsHost = true;
    uint32_t Token = 0;
    uint8_t InputDelay = 2;     // the host's: frames from a key to its effect
    uint8_t LockstepDelay = 2;  // waits outside matches: at least InputDelay, grows with the round trip
    uint64_t Fingerprint = 0;

    // Entries of input by wait; every local one below LocalNext is final, every remote one
    // below RemoteNext has arrived, and the other side holds every local one below PeerHas.
    std::map<uint32_t, InputEntry> Local, Remote;
    uint32_t LocalNext = 1, RemoteNext = 1, PeerHas = 1;
    uint32_t Taken = 0;             // the latest wait whose events the game has taken
    std::vector<WireEvent> Unsent;  // local events not yet given a wait
    uint8_t JoinerHolds[3] = {};    // the joiner's fighter keys: bit 0 keyboard, 1 d-pad, 2 stick

    // The state after every wait is hashed in order, from wait 0 (the start) on; Chain runs
    // over all of them up to NextHash. The sides compare chains: equal through MatchedThrough
    // means equal at every wait before. Each wait's own hash is kept after that, to name the
    // first wait that differs once the chains part.
    uint32_t NextHash = 0;
    uint64_t Chain = 0;
    uint32_t MatchedThrough = 0;
    std::map<uint32_t, uint64_t> OwnHashes, OwnChains, PeerChains;
    bool Parting = false;           // the chains differ: the two lists of hashes are traded
    bool ListSent = false;
    uint32_t PartedAt = 0;          // the first wait whose chains were seen to differ
    uint32_t PartingSinceMs = 0;
    uint32_t DesyncWait = 0;

    std::vector<Datagram> Backlog;     // arrived during the handshake after its last packet
    uint32_t LastHeardMs = 0, LastSentMs = 0, LastPingMs = 0;
    std::vector<uint32_t> RoundTrips;  // the latest samples, milliseconds
    SessionEnd Ended = SessionEnd::None;
    std::string EndMessage;
    SessionStats Stats;
};

struct SessionStart {
    uint64_t Seed = 0;
    std::vector<uint8_t> State;  // EncodeGameState of the host's state after its start-up
};

// The handshake. The host waits for one joiner and sends it `start`; the joiner sends its
// fingerprint and receives `start`. Gives up when `cancelled` answers true, after
// `timeoutMs`, or on a mismatch, with `error` saying why.
bool OpenSession(Session& s, Transport& link, bool isHost, uint8_t inputDelay, uint64_t fingerprint,
                 SessionStart& start, const std::function<bool()>& cancelled, uint32_t timeoutMs,
                 std::string& error);

// A local input event, kept for the next wait the local side gives input to. Events the
// other side does not play (the joiner's menu keys, the host's second-player keys) are dropped.
void QueueLocalEvent(Session& s, const InputEvent& e);
// Gives the queued local events to wait `wait` + `delay` (or the next wait still open).
void CommitLocalInput(Session& s, uint32_t wait, uint8_t delay);
// Receives and answers what has arrived, sends input and pings; waits up to `ms` for traffic.
void PumpSession(Session& s, uint32_t ms);
bool InputsKnown(const Session& s, uint32_t wait);
// The other side's entry of a wait, once it has arrived (nullptr before).
const InputEntry* FindRemoteEntry(const Session& s, uint32_t wait);
// Both players' events of a wait, the host's first; the other side's only when `withRemote`
// (a prediction that it did nothing new: its keys stay as they were).
void TakeWaitEvents(Session& s, uint32_t wait, std::vector<InputEvent>& out, bool withRemote = true);
// The state after `wait`, as EncodeGameState bytes: hashed into the chain and compared with
// the other side's. Only the wait NextHash is taken; false for any other.
bool RecordWaitState(Session& s, uint32_t wait, const std::vector<uint8_t>& state);
// Tells the other side this one leaves; the session is over.
void LeaveSession(Session& s, ByeReason why);
