#include "online/session.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "online/state_bytes.h"
#include "state/frame_length.h"

namespace {

constexpr uint32_t PingEveryMs = 200;
constexpr uint32_t ResendEveryMs = 16;   // input and acknowledgements go out at least this often
constexpr size_t RoundTripSamples = 16;
constexpr uint32_t WindowWaits = 256;    // input further ahead than this is not believed
constexpr size_t KeptWaits = 512;        // entries and hashes kept behind the present
constexpr uint32_t FrameMs = FrameMilliseconds;
constexpr size_t KeptHashes = 1024;      // own hashes of waits the other side has not confirmed
constexpr uint32_t PartingLimitMs = 3000;
constexpr uint32_t HelloLimitMs = 2000;

// These values travel in packets, so both sides must number them alike. Zero names no kind, and
// EventAllowed refuses it.
enum class WireKind : uint8_t { KeyDown = 1, KeyUp, Menu, PadConnect, PadDisconnect, PadDown, PadUp };

// Used twice: QueueLocalEvent filters what the host sends with it, and EventAllowed checks on the
// joiner's side what arrives. A key missing here does not cross the link.
constexpr uint8_t HostKeys[] = {Vk::Z, Vk::C, Vk::X, Vk::Space, Vk::Shift, Vk::Enter, Vk::Left,
                                Vk::Up, Vk::Right, Vk::Down, Vk::Escape};
// The order is shared with JoinerHolds and the key index in QueueLocalEvent: 0 is left, 1 is
// right, 2 is the third fighter key. Reordering this list alone would swap the joiner's controls.
constexpr uint8_t JoinerKeys[] = {Vk::Period, Vk::Oem102, Vk::Slash};

bool IsOneOf(uint8_t v, const uint8_t* list, size_t n) { return std::find(list, list + n, v) != list + n; }

bool IsDrawingItem(uint8_t item) {
    return item == static_cast<uint8_t>(MenuItem::Shadow) || item == static_cast<uint8_t>(MenuItem::Circle) ||
           item == static_cast<uint8_t>(MenuItem::Wall);
}

// What each side may put in its input: the host plays fighter 0 and drives the menus,
// the joiner plays fighter 1 only; both may switch the drawing options.
bool EventAllowed(const WireEvent& w, bool fromHost) {
    switch (static_cast<WireKind>(w.Kind)) {
        case WireKind::KeyDown:
        case WireKind::KeyUp:
            return fromHost ? IsOneOf(w.Code, HostKeys, std::size(HostKeys))
                            : IsOneOf(w.Code, JoinerKeys, std::size(JoinerKeys));
        case WireKind::Menu: return IsDrawingItem(w.Code);
        case WireKind::PadConnect:
        case WireKind::PadDisconnect: return fromHost && w.Code == 0;
        case WireKind::PadDown:
        case WireKind::PadUp:
            // ToInputEvent casts the button without a check, so a value at or past Count has to be
            // stopped here.
            return fromHost && w.Code == 0 && w.Button < static_cast<uint8_t>(PadButton::Count);
    }
    return false;
}

// Casts without checking. It relies on EventAllowed having passed the remote events and on
// QueueLocalEvent having built the local ones.
InputEvent ToInputEvent(const WireEvent& w) {
    InputEvent e;
    switch (static_cast<WireKind>(w.Kind)) {
        case WireKind::KeyDown: e.Type = InputEvent::Kind::KeyDown; e.Key = w.Code; break;
        case WireKind::KeyUp: e.Type = InputEvent::Kind::KeyUp; e.Key = w.Code; break;
        case WireKind::Menu: e.Type = InputEvent::Kind::Menu; e.Item = static_cast<MenuItem>(w.Code); break;
        case WireKind::PadConnect: e.Type = InputEvent::Kind::PadConnect; e.Pad = w.Code; break;
        case WireKind::PadDisconnect: e.Type = InputEvent::Kind::PadDisconnect; e.Pad = w.Code; break;
        case WireKind::PadDown:
        case WireKind::PadUp:
            e.Type = static_cast<WireKind>(w.Kind) == WireKind::PadDown ? InputEvent::Kind::PadDown : InputEvent::Kind::PadUp;
            e.Pad = w.Code;
            e.Button = static_cast<PadButton>(w.Button);
            break;
    }
    return e;
}

// Takes the packet by value, so stamping the token leaves the caller's copy alone. During the
// handshake the token is still zero, and the Hello and the Refuse go out that way.
void SendPacket(Session& s, Lane via, Packet p) {
    p.Token = s.Token;
    std::vector<uint8_t> bytes = EncodePacket(p);
    s.Link->Send(via, bytes);
    ++s.Stats.PacketsSent;
    s.Stats.BytesSent += bytes.size();
}

// Later calls change nothing, so a lost link noticed after a Bye does not replace the reason
// already given.
void End(Session& s, SessionEnd how, std::string message) {
    if (s.Ended != SessionEnd::None) return;
    s.Stats.LastMs = s.Link->Now();
    s.Ended = how;
    s.EndMessage = std::move(message);
}

// Relies on the map's ascending keys: it erases from the front and stops at the first entry to
// keep. The entry of `wait` itself stays.
template <typename Map>
void ForgetBefore(Map& m, uint32_t wait) {
    while (!m.empty() && m.begin()->first < wait) m.erase(m.begin());
}

template <typename Map>
void ForgetThrough(Map& m, uint32_t wait) {
    while (!m.empty() && m.begin()->first <= wait) m.erase(m.begin());
}

void SendInputs(Session& s) {
    Packet p;
    p.Type = PacketType::Inputs;
    p.FirstWait = s.PeerHas;
    // Every entry the other side has not acknowledged, as many as a packet holds.
    for (uint32_t w = s.PeerHas; w < s.LocalNext && p.Entries.size() < MaxEntriesPerPacket; ++w)
        p.Entries.push_back(s.Local[w]);
    p.AckWait = s.RemoteNext;
    if (s.NextHash > 0) {
        p.HashWait = s.NextHash - 1;
        p.Hash = s.Chain;
    }
    SendPacket(s, Lane::Inputs, std::move(p));
    s.LastSentMs = s.Link->Now();
}

std::string DesyncMessage(uint32_t wait) {
    return "the two games went apart after wait " + std::to_string(wait) + " (desync)";
}

void EndInDesync(Session& s, uint32_t wait, std::string message) {
    if (s.Ended != SessionEnd::None) return;
    s.DesyncWait = wait;
    Packet bye;
    bye.Type = PacketType::Bye;
    bye.Reason = static_cast<uint8_t>(ByeReason::Desync);
    bye.Stamp = wait;
    SendPacket(s, Lane::Control, bye);
    End(s, SessionEnd::Desync, std::move(message));
}

// This side's hash of each wait from `first` through `last` (those it still keeps) for the other.
void SendOwnHashes(Session& s, uint32_t first, uint32_t last) {
    Packet p;
    p.Type = PacketType::Hashes;
    first = std::max(first, s.MatchedThrough + 1);
    if (last >= first + MaxHashesPerPacket) first = last - static_cast<uint32_t>(MaxHashesPerPacket) + 1;
    p.FirstWait = first;
    for (uint32_t w = first; w <= last; ++w) {
        auto it = s.OwnHashes.find(w);
        if (it == s.OwnHashes.end()) break;
        p.Hashes.push_back(it->second);
    }
    SendPacket(s, Lane::Control, std::move(p));
    s.ListSent = true;
}

// The chains differ through `wait`: the first wait whose states differ lies after
// MatchedThrough and no later than `wait`. Both sides trade their hashes of those waits and
// name the first that differs, the same one on both sides.
void StartParting(Session& s, uint32_t wait) {
    if (s.Parting || s.Ended != SessionEnd::None) return;
    s.Parting = true;
    s.PartedAt = wait;
    s.PartingSinceMs = s.Link->Now();
    SendOwnHashes(s, s.MatchedThrough + 1, wait);
}

void CompareChains(Session& s, uint32_t wait) {
    auto own = s.OwnChains.find(wait);
    auto peer = s.PeerChains.find(wait);
    if (own == s.OwnChains.end() || peer == s.PeerChains.end()) return;
    if (own->second != peer->second) {
        StartParting(s, wait);
        return;
    }
    if (s.Parting) return;
    s.MatchedThrough = std::max(s.MatchedThrough, wait);
    // Nothing up to a matched wait can be the first to differ.
    ForgetThrough(s.OwnHashes, s.MatchedThrough);
    ForgetThrough(s.OwnChains, s.MatchedThrough);
    ForgetThrough(s.PeerChains, s.MatchedThrough);
}

// The other side's hashes against this side's: the first wait where both are known and
// differ. Waits up to MatchedThrough are equal on both sides.
void TakeHashes(Session& s, const Packet& p) {
    const uint64_t last = static_cast<uint64_t>(p.FirstWait) + p.Hashes.size();
    if (p.Hashes.empty() || last > s.NextHash) {
        // A list of waits this side has not stepped yet, or none: not one a real peer sends.
        ++s.Stats.IgnoredByes;
        return;
    }
    for (size_t i = 0; i < p.Hashes.size(); ++i) {
        const uint32_t wait = p.FirstWait + static_cast<uint32_t>(i);
        auto own = s.OwnHashes.find(wait);
        if (wait <= s.MatchedThrough || own == s.OwnHashes.end() || own->second == p.Hashes[i]) continue;
        if (!s.ListSent) SendOwnHashes(s, p.FirstWait, static_cast<uint32_t>(last - 1));
        EndInDesync(s, wait, DesyncMessage(wait));
        return;
    }
    ++s.Stats.IgnoredByes;
}


void TakeInputs(Session& s, const Packet& p) {
    const uint64_t last = static_cast<uint64_t>(p.FirstWait) + p.Entries.size();
    if (p.FirstWait == 0 || last > static_cast<uint64_t>(s.RemoteNext) + WindowWaits) {
        ++s.Stats.OutOfWindow;
        return;
    }
    // An acknowledgement of input never sent is not believed; the entries may still be good.
    if (p.AckWait > s.LocalNext) ++s.Stats.OutOfWindow;
    else s.PeerHas = std::max(s.PeerHas, p.AckWait);
    for (const InputEntry& e : p.Entries)
        for (const WireEvent& w : e.Events)
            if (!EventAllowed(w, !s.IsHost)) {
                ++s.Stats.Malformed;
                return;
            }
    for (size_t i = 0; i < p.Entries.size(); ++i) {
        const uint32_t wait = p.FirstWait + static_cast<uint32_t>(i);
        if (wait >= s.RemoteNext) s.Remote.emplace(wait, p.Entries[i]);
    }
    while (s.Remote.count(s.RemoteNext)) ++s.RemoteNext;
    // A chain is compared once this side has hashed that far; one far ahead is not believed.
    if (p.Hash != 0 && p.HashWait > s.MatchedThrough && p.HashWait < s.NextHash + WindowWaits) {
        s.PeerChains[p.HashWait] = p.Hash;
        if (s.PeerChains.size() > KeptWaits) s.PeerChains.erase(s.PeerChains.begin());
        CompareChains(s, p.HashWait);
    }
}

void TakePacket(Session& s, const Datagram& d) {
    Packet p;
    switch (DecodePacket(d.Bytes.data(), d.Bytes.size(), p)) {
        case DecodeResult::Ok: break;
        case DecodeResult::Malformed: ++s.Stats.Malformed; return;
        case DecodeResult::Oversized: ++s.Stats.Oversized; return;
        case DecodeResult::Foreign: ++s.Stats.Foreign; return;
    }
    if (p.Token != s.Token) {
        ++s.Stats.Foreign;
        return;
    }
    s.LastHeardMs = s.Link->Now();
    switch (p.Type) {
        case PacketType::Inputs: TakeInputs(s, p); break;
        case PacketType::Ping: {
            Packet pong;
            pong.Type = PacketType::Pong;
            pong.Stamp = p.Stamp;
            SendPacket(s, Lane::Inputs, pong);
            break;
        }
        case PacketType::Pong: {
            const uint32_t rtt = s.Link->Now() - p.Stamp;
            if (rtt > 60000) break;  // not one of ours
            s.RoundTrips.push_back(rtt);
            if (s.RoundTrips.size() > RoundTripSamples) s.RoundTrips.erase(s.RoundTrips.begin());
            break;
        }
        case PacketType::Delay:
            if (!s.IsHost && p.Delay >= s.InputDelay && p.Delay <= 4 * MaxInputDelay) s.LockstepDelay = p.Delay;
            else ++s.Stats.Malformed;
            break;
        case PacketType::Hashes: TakeHashes(s, p); break;
        case PacketType::Bye:
            if (p.Reason == static_cast<uint8_t>(ByeReason::Desync)) {
                // Only a wait after the last one both sides agree on, and one this side has
                // stepped, can be the first that differs.
                if (p.Stamp <= s.MatchedThrough || p.Stamp >= s.NextHash) ++s.Stats.IgnoredByes;
                else EndInDesync(s, p.Stamp, DesyncMessage(p.Stamp));
            } else if (p.Reason == static_cast<uint8_t>(ByeReason::BackToTitle)) {
                End(s, SessionEnd::PeerLeft, "the other player went back to the title; the session is over");
            } else {
                End(s, SessionEnd::PeerLeft, "the other player left; the session is over");
            }
            break;
        default: ++s.Stats.Malformed; break;  // handshake packets have no place in a session
    }
}

// The host picks the delay of the waits outside matches from the slowest recent round
// trip, so that a steady round trip never stalls them.
void ChooseLockstepDelay(Session& s) {
    if (!s.IsHost || s.RoundTrips.empty()) return;
    const uint32_t rtt = *std::max_element(s.RoundTrips.begin(), s.RoundTrips.end());
    // Half the round trip, rounded up to whole frames, plus one spare. For 100 ms: (50 + 16) / 17
    // = 3, plus 1 gives 4 waits. The upper bound of 32 also lets the result fit the byte it is
    // stored in.
    const uint32_t wanted = std::clamp<uint32_t>((rtt / 2 + FrameMs - 1) / FrameMs + 1, s.InputDelay, 4 * MaxInputDelay);
    // Only a clear change is announced: one wait of difference either way is left alone.
    if (wanted > s.LockstepDelay || wanted + 1 < s.LockstepDelay) {
        // From a delay of 4, a wanted 5 or 2 gets here, while a wanted 3 does not, as 3 + 1 is not
        // below 4.
        s.LockstepDelay = static_cast<uint8_t>(wanted);
        Packet p;
        p.Type = PacketType::Delay;
        p.Delay = s.LockstepDelay;
        // Sent on the reliable lane because the announcement is made once and not repeated like
        // input.
        SendPacket(s, Lane::Control, p);
    }
}

void ReceiveAll(Session& s, uint32_t ms) {
    std::vector<Datagram> arrived;
    // The swap empties the backlog, so datagrams left over from the handshake are handled exactly
    // once.
    arrived.swap(s.Backlog);
    // With leftovers already in hand the link is only polled, so they are not held back by up to
    // `ms`.
    s.Link->Receive(arrived, arrived.empty() ? ms : 0);
    for (const Datagram& d : arrived) {
        ++s.Stats.PacketsReceived;
        s.Stats.BytesReceived += d.Bytes.size();
        TakePacket(s, d);
    }
}

enum class Awaited : uint8_t { Packet, Damaged, Nothing, Failed };

// One round of the handshake's waiting: a packet, a datagram that is none, nothing yet, or the
// end with `error` set. What arrives along with a packet waits in the backlog.
Awaited AwaitPacket(Session& s, Packet& out, const std::function<bool()>& cancelled, uint32_t deadline,
                    std::string& error) {
    if (s.Backlog.empty()) s.Link->Receive(s.Backlog, 10);
    if (!s.Backlog.empty()) {
        Datagram d = std::move(s.Backlog.front());
        s.Backlog.erase(s.Backlog.begin());
        if (DecodePacket(d.Bytes.data(), d.Bytes.size(), out) == DecodeResult::Ok) return Awaited::Packet;
        ++s.Stats.Malformed;
        return Awaited::Damaged;
    }
    if (cancelled && cancelled()) error = "cancelled";
    else if (s.Link->Status() == LinkStatus::Closed) error = s.Link->Problem();
    else if (static_cast<int32_t>(s.Link->Now() - deadline) >= 0)
        error = s.IsHost ? "nobody joined in time" : "the host did not answer in time";
    else return Awaited::Nothing;
    return Awaited::Failed;
}

// The host gives up on a connection that did not greet as this game does, and waits on.
void TurnAway(Session& s, const char* why, bool tell) {
    if (tell) {
        Packet refuse;
        refuse.Type = PacketType::Refuse;
        refuse.Reason = static_cast<uint8_t>(RefuseReason::Greeting);
        SendPacket(s, Lane::Control, refuse);
    }
    std::fprintf(stderr, "korrivanround: turned away a connection that %s; still waiting for a player\n", why);
    s.Link->DropPeer();
    s.Backlog.clear();
}

}  // namespace

bool OpenSession(Session& s, Transport& link, bool isHost, uint8_t inputDelay, uint64_t fingerprint,
                 SessionStart& start, const std::function<bool()>& cancelled, uint32_t timeoutMs,
                 std::string& error) {
    s = Session{};
    s.Link = &link;
    s.IsHost = isHost;
    s.Fingerprint = fingerprint;
    const uint32_t deadline = link.Now() + timeoutMs;
    Packet p;
    if (isHost) {
        // A connection has HelloLimitMs to greet; a squatter or a stranger's program makes way.
        uint32_t greetingSince = 0;
        bool greeting = false;
        for (;;) {
            const Awaited a = AwaitPacket(s, p, cancelled, deadline, error);
            if (a == Awaited::Failed) return false;
            if (a == Awaited::Packet && p.Type == PacketType::Hello) break;
            if (a == Awaited::Damaged || a == Awaited::Packet) {
                TurnAway(s, "sent something else than this game's greeting", true);
                greeting = false;
                continue;
            }
            if (!greeting && link.Status() == LinkStatus::Connected) {
                greeting = true;
                greetingSince = link.Now();
            } else if (greeting && link.Now() - greetingSince >= HelloLimitMs) {
                TurnAway(s, "did not greet within 2 s", false);
                greeting = false;
            }
        }
        Packet answer;
        if (p.Protocol != ProtocolVersion || p.Fingerprint != fingerprint) {
            answer.Type = PacketType::Refuse;
            answer.Reason = static_cast<uint8_t>(p.Protocol != ProtocolVersion ? RefuseReason::Protocol : RefuseReason::Fingerprint);
            SendPacket(s, Lane::Control, answer);
            error = p.Protocol != ProtocolVersion
                        ? "the other player's game speaks another protocol (" + std::to_string(p.Protocol) + ", this one " +
                              std::to_string(ProtocolVersion) + "); no game starts"
                        : "the other player's game has other rules or another build; both must run the same version";
            return false;
        }
        std::random_device entropy;
        do s.Token = entropy(); while (s.Token == 0);
        s.InputDelay = std::min(inputDelay, MaxInputDelay);
        answer.Type = PacketType::Welcome;
        answer.InputDelay = s.InputDelay;
        answer.Seed = start.Seed;
        answer.State = start.State;
        // The Welcome itself carries the token the session is known by from now on.
        SendPacket(s, Lane::Control, answer);
        link.SessionStarted();
    } else {
        Packet hello;
        hello.Type = PacketType::Hello;
        hello.Protocol = ProtocolVersion;
        hello.Fingerprint = fingerprint;
        // The hello goes out once connected; a host that is taken may refuse before that.
        bool greeted = false;
        for (;;) {
            if (!greeted && link.Status() == LinkStatus::Connected) {
                SendPacket(s, Lane::Control, hello);
                greeted = true;
            }
            const Awaited a = AwaitPacket(s, p, cancelled, deadline, error);
            if (a == Awaited::Failed) return false;
            if (a == Awaited::Nothing) continue;
            if (p.Type == PacketType::Refuse) {
                error = p.Reason == static_cast<uint8_t>(RefuseReason::Busy)
                            ? "the host already plays with someone else"
                        : p.Reason == static_cast<uint8_t>(RefuseReason::Greeting)
                            ? "the host could not read this game's greeting; both must run the same version"
                        : p.Reason == static_cast<uint8_t>(RefuseReason::Protocol)
                            ? "the host's game speaks another protocol; no game starts"
                            : "the host's game has other rules or another build; both must run the same version";
                return false;
            }
            if (p.Type == PacketType::Welcome && p.Token != 0 && p.InputDelay <= MaxInputDelay) break;
        }
        s.Token = p.Token;
        s.InputDelay = p.InputDelay;
        start.Seed = p.Seed;
        start.State = std::move(p.State);
    }
    s.LockstepDelay = s.InputDelay;
    s.LastHeardMs = s.LastSentMs = s.LastPingMs = s.Stats.FirstMs = link.Now();
    return true;
}

// Filters by the same lists as EventAllowed, since one event the other side refuses would cost the
// whole packet. The joiner's keys and pad are translated to fighter 1's keys, so no pad event of
// the joiner is sent.
void QueueLocalEvent(Session& s, const InputEvent& e) {
    auto push = [&](WireKind k, uint8_t code, uint8_t button = 0) {
        s.Unsent.push_back({static_cast<uint8_t>(k), code, button});
    };
    const bool down = e.Type == InputEvent::Kind::KeyDown || e.Type == InputEvent::Kind::PadDown;
    if (e.Type == InputEvent::Kind::Menu) {
        if (IsDrawingItem(static_cast<uint8_t>(e.Item))) push(WireKind::Menu, static_cast<uint8_t>(e.Item));
        return;
    }
    if (s.IsHost) {
        switch (e.Type) {
            case InputEvent::Kind::KeyDown:
            case InputEvent::Kind::KeyUp:
                if (IsOneOf(e.Key, HostKeys, std::size(HostKeys))) push(down ? WireKind::KeyDown : WireKind::KeyUp, e.Key);
                break;
            case InputEvent::Kind::PadConnect:
            case InputEvent::Kind::PadDisconnect:
                if (e.Pad == 0) push(e.Type == InputEvent::Kind::PadConnect ? WireKind::PadConnect : WireKind::PadDisconnect, 0);
                break;
            case InputEvent::Kind::PadDown:
            case InputEvent::Kind::PadUp:
                if (e.Pad == 0) push(down ? WireKind::PadDown : WireKind::PadUp, 0, static_cast<uint8_t>(e.Button));
                break;
            default: break;
        }
        return;
    }
    // The joiner plays fighter 1 with its own primary keys or its first pad.
    int key = -1;
    uint8_t source = 0;
    if (e.Type == InputEvent::Kind::KeyDown || e.Type == InputEvent::Kind::KeyUp) {
        // The joiner presses Z, C and X at its own keyboard, but what is sent is the JoinerKeys
        // entry at the same index.
        key = e.Key == Vk::Z ? 0 : e.Key == Vk::C ? 1 : e.Key == Vk::X ? 2 : -1;
        source = 1;
    } else if ((e.Type == InputEvent::Kind::PadDown || e.Type == InputEvent::Kind::PadUp) && e.Pad == 0) {
        switch (e.Button) {
            case PadButton::Left: key = 0; source = 2; break;
            case PadButton::StickLeft: key = 0; source = 4; break;
            case PadButton::Right: key = 1; source = 2; break;
            case PadButton::StickRight: key = 1; source = 4; break;
            case PadButton::South: key = 2; source = 2; break;
            default: break;
        }
    } else if (e.Type == InputEvent::Kind::PadDisconnect && e.Pad == 0) {
        // The mask 6 covers the d-pad and stick bits. A hold of 3 (keyboard and d-pad) drops to 1
        // and stays down; a hold of 2 drops to 0 and sends the key-up that the unplugged pad no
        // longer can.
        for (int k = 0; k < 3; ++k)
            if (s.JoinerHolds[k] & 6) {
                s.JoinerHolds[k] &= 1;
                if (!s.JoinerHolds[k]) push(WireKind::KeyUp, JoinerKeys[k]);
            }
        return;
    }
    if (key < 0) return;
    const bool wasHeld = s.JoinerHolds[key] != 0;
    // Several sources may hold one key. With Z down (1), pressing d-pad left gives 3 and sends
    // nothing; releasing Z leaves 2 and still sends nothing; only releasing the d-pad reaches 0
    // and sends the key-up.
    s.JoinerHolds[key] = static_cast<uint8_t>(down ? s.JoinerHolds[key] | source : s.JoinerHolds[key] & ~source);
    const bool held = s.JoinerHolds[key] != 0;
    // A repeated key-down still counts as a press: the game latches it like a tap.
    if (down && (!wasHeld || source == 1)) push(WireKind::KeyDown, JoinerKeys[key]);
    else if (wasHeld && !held) push(WireKind::KeyUp, JoinerKeys[key]);
}

void CommitLocalInput(Session& s, uint32_t wait, uint8_t delay) {
    // At wait 1 with delay 2 the target is 3: waits 1 and 2 become empty entries and 3 gets the
    // events. If the target is already below LocalNext, the events stay in Unsent, because a final
    // entry may already have been sent and must not change.
    const uint32_t target = wait + delay;
    // A shorter delay than before leaves the events for the next wait still open.
    if (target < s.LocalNext) return;
    while (s.LocalNext < target) s.Local[s.LocalNext++] = InputEntry{};
    InputEntry& e = s.Local[s.LocalNext++];
    // Events beyond what one entry holds stay queued in order and go to the next wait committed.
    const size_t n = std::min(s.Unsent.size(), MaxEventsPerEntry);
    e.Events.assign(s.Unsent.begin(), s.Unsent.begin() + static_cast<std::ptrdiff_t>(n));
    s.Unsent.erase(s.Unsent.begin(), s.Unsent.begin() + static_cast<std::ptrdiff_t>(n));
    SendInputs(s);
}

void PumpSession(Session& s, uint32_t ms) {
    if (s.Ended != SessionEnd::None) return;
    ReceiveAll(s, ms);
    if (s.Ended != SessionEnd::None) return;
    const uint32_t now = s.Link->Now();
    if (s.Link->Status() == LinkStatus::Closed) {
        End(s, SessionEnd::Lost, "the connection to the other player is lost (" + s.Link->Problem() + "); the session is over");
        return;
    }
    if (now - s.LastHeardMs >= SilenceLimitMs) {
        End(s, SessionEnd::Lost, "nothing heard from the other player for 5 s; the session is over");
        return;
    }
    if (now - s.LastPingMs >= PingEveryMs) {
        Packet ping;
        ping.Type = PacketType::Ping;
        ping.Stamp = now;
        SendPacket(s, Lane::Inputs, ping);
        s.LastPingMs = now;
    }
    if (now - s.LastSentMs >= ResendEveryMs) SendInputs(s);
    // The other side never sent its list: the chains name the wait they were seen to part at.
    if (s.Parting && now - s.PartingSinceMs >= PartingLimitMs) {
        EndInDesync(s, s.PartedAt, DesyncMessage(s.PartedAt) + "; the other side did not tell its hashes");
        return;
    }
    ChooseLockstepDelay(s);
    // What both sides are long past is not needed again.
    if (s.Taken > KeptWaits) {
        ForgetBefore(s.Local, std::min<uint32_t>(s.PeerHas, s.Taken - KeptWaits));
        ForgetBefore(s.Remote, s.Taken - KeptWaits);
    }
}

// Both counters mark unbroken runs, so a true answer holds for every earlier wait as well.
bool InputsKnown(const Session& s, uint32_t wait) { return wait < s.RemoteNext && wait < s.LocalNext; }

const InputEntry* FindRemoteEntry(const Session& s, uint32_t wait) {
    auto it = s.Remote.find(wait);
    return it == s.Remote.end() ? nullptr : &it->second;
}

void TakeWaitEvents(Session& s, uint32_t wait, std::vector<InputEvent>& out, bool withRemote) {
    const InputEntry none;
    // The wait should already be committed: indexing the map puts an empty entry where there is
    // none.
    const InputEntry& local = s.Local[wait];
    const InputEntry* remote = withRemote ? FindRemoteEntry(s, wait) : nullptr;
    const InputEntry* order[2] = {&local, remote ? remote : &none};
    // Both sides put the host's events first. Each game must apply them in the same order, or the
    // two states could differ.
    if (!s.IsHost) std::swap(order[0], order[1]);
    for (const InputEntry* e : order)
        for (const WireEvent& w : e->Events) out.push_back(ToInputEvent(w));
    // A wait may be taken a second time, and going back must not lower Taken, which decides what
    // PumpSession forgets.
    s.Taken = std::max(s.Taken, wait);
}

bool RecordWaitState(Session& s, uint32_t wait, const std::vector<uint8_t>& state) {
    if (wait != s.NextHash) return false;
    const uint64_t hash = HashBytes(state.data(), state.size());
    uint8_t raw[8];
    for (int i = 0; i < 8; ++i) raw[i] = static_cast<uint8_t>(hash >> (8 * i));
    s.Chain = HashBytes(raw, sizeof raw, s.Chain);
    ++s.NextHash;
    // Kept while the other side has not confirmed it; a peer that never does is bounded.
    s.OwnHashes[wait] = hash;
    s.OwnChains[wait] = s.Chain;
    if (s.OwnHashes.size() > KeptHashes && !s.Parting) {
        s.OwnHashes.erase(s.OwnHashes.begin());
        s.OwnChains.erase(s.OwnChains.begin());
    }
    CompareChains(s, wait);
    return true;
}

void LeaveSession(Session& s, ByeReason why) {
    // After any other ending no Bye is sent and the message already set stays.
    if (s.Ended != SessionEnd::None) return;
    Packet bye;
    bye.Type = PacketType::Bye;
    bye.Reason = static_cast<uint8_t>(why);
    SendPacket(s, Lane::Control, bye);
    End(s, SessionEnd::WeLeft, "");
}
