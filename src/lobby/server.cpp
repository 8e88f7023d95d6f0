/*
 * Runs the lobby: it grants codes to waiting hosts, introduces joiners to them and hands out relay
 * logins. HandleLobbyDatagram drops what has expired, decodes one datagram and passes it to the
 * handler for its kind; answers are appended to `out` for the caller to send. TickLobby, called
 * from time to time, repeats introductions and forgets idle sources. All state is in LobbyServer,
 * where Hosts is keyed by CodeNumber and several indexes point into it; Register fills them and
 * RemoveHost clears them together. Pairings have an expiry of their own and can outlive their
 * host. Time is passed in, and nowMs must not run backwards.
 */
#include "lobby/server.h"

#include <algorithm>

#include "lobby/relay_credentials.h"

namespace {

constexpr int CodeAttempts = 16;  // a fresh code collides with a waiting one once in 10^7 at most
// Also the wait told to a source that finds the table full, since the next sweep may make room.
constexpr uint64_t SourceSweepMs = 1000;

// `n` may be at most 8, the size of the buffer and of the result.
uint64_t RandomBytes(LobbyServer& s, size_t n) {
    uint8_t b[8];
    s.Random(b, n);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
}

uint64_t Random64(LobbyServer& s) { return RandomBytes(s, 8); }

// Five bytes are 40 bits, exactly eight digits of 5 bits, so no code is favoured by a remainder.
// The highest digit comes first, which makes CodeNumber give the same bits back.
ConnectCode RandomCode(LobbyServer& s) {
    const uint64_t bits = RandomBytes(s, 5);
    ConnectCode c;
    for (size_t i = 0; i < CodeLength; ++i) c.Chars[i] = CodeAlphabet[(bits >> (5 * (CodeLength - 1 - i))) & 31];
    return c;
}

// Rounds up, so 1 ms left reads as 1 second and 0 means it is over. The comparison keeps the
// unsigned difference from wrapping.
uint64_t SecondsLeft(uint64_t untilMs, uint64_t nowMs) { return untilMs > nowMs ? (untilMs - nowMs + 999) / 1000 : 0; }

// Takes one unit from a source's bucket (the time its use is paid off until), or says how
// long to wait.
bool Spend(uint64_t& paidUntil, uint64_t nowMs, uint32_t burst, uint32_t intervalMs, uint32_t& waitMs) {
    // Starting from now at the earliest means idle time saves up no more than one full burst. With
    // burst 3 and interval 1000, three calls at time 0 move paidUntil to 3000; a fourth would
    // reach 4000, 1000 past the allowance, and is told to wait 1000 ms.
    const uint64_t from = std::max(paidUntil, nowMs);
    const uint64_t allowance = static_cast<uint64_t>(burst) * intervalMs;
    if (from + intervalMs - nowMs > allowance) {
        waitMs = static_cast<uint32_t>(from + intervalMs - nowMs - allowance);
        return false;
    }
    paidUntil = from + intervalMs;
    return true;
}

// Lives for one datagram. RequestBytes is its whole length, padding included, and is what Send
// measures unproven answers against.
struct Context {
    LobbyServer& S;
    const LobbyEndpoint& From;
    size_t RequestBytes;
    uint64_t NowMs;
    std::vector<LobbyOutgoing>& Out;
};

LobbyMessage Answer(LobbyKind kind, const LobbyMessage& asked) {
    // Version keeps its default, so the answer carries this lobby's version even when the request
    // had another.
    LobbyMessage m;
    m.Kind = kind;
    m.Request = asked.Request;
    return m;
}

// A sender that proved nothing gets no more bytes than it sent, so a forged source gains nothing.
void Send(Context& c, const LobbyEndpoint& to, const LobbyMessage& m, bool proven) {
    // The encoded length is what counts, so encoding comes before the test. `proven` is the
    // caller's word: it is true where a token or pairing was checked, or the receiver is the other
    // side of a pairing.
    std::vector<uint8_t> bytes = EncodeLobbyMessage(m);
    if (!proven && bytes.size() > c.RequestBytes) {
        ++c.S.Counters.Dropped;
        return;
    }
    c.Out.push_back({to, std::move(bytes)});
}

// Errors count as unproven. One takes 16 bytes, so a shorter request gets no answer.
void SendError(Context& c, const LobbyMessage& asked, LobbyError reason, uint32_t detail = 0) {
    LobbyMessage m = Answer(LobbyKind::Error, asked);
    m.Reason = reason;
    m.Detail = detail;
    Send(c, c.From, m, false);
}

// The source's pair of buckets, or nullptr when the table is full of sources still paying off.
std::pair<uint64_t, uint64_t>* SourceBuckets(LobbyServer& s, const SourceKey& key) {
    auto it = s.Sources.find(key);
    if (it != s.Sources.end()) return &it->second;
    // A new source is turned away while the table is full; known ones go on. TickLobby makes the
    // room.
    if (s.Sources.size() >= s.Limits.MaxTrackedSources) return nullptr;
    return &s.Sources.emplace(key, std::pair<uint64_t, uint64_t>{0, 0}).first->second;
}

// Answers the refusal itself, so callers just return. `lookup` picks the bucket: the first pays
// for requests that name a code or pairing that could be guessed (Join, RelayRequest), the second
// for RegisterHost, ListGames and RelayAddress.
bool Allowed(Context& c, const LobbyMessage& asked, bool lookup) {
    std::pair<uint64_t, uint64_t>* buckets = SourceBuckets(c.S, SourceOf(c.From));
    uint32_t waitMs = static_cast<uint32_t>(SourceSweepMs);
    const bool ok = buckets && (lookup ? Spend(buckets->first, c.NowMs, c.S.Limits.LookupBurst,
                                               c.S.Limits.LookupIntervalMs, waitMs)
                                       : Spend(buckets->second, c.NowMs, c.S.Limits.RequestBurst,
                                               c.S.Limits.RequestIntervalMs, waitMs));
    if (!ok) {
        ++c.S.Counters.RateLimited;
        SendError(c, asked, LobbyError::RateLimited, waitMs);
    }
    return ok;
}

void SetExpiry(LobbyServer& s, WaitingHost& h, uint64_t code, uint64_t expiresMs) {
    // The entry is found by the old time, so it must go before ExpiresMs changes. A stale entry
    // would later send DropExpired after a host that may be gone.
    s.ExpiryOrder.erase({h.ExpiresMs, code});
    h.ExpiresMs = expiresMs;
    s.ExpiryOrder.insert({h.ExpiresMs, code});
}

uint64_t ExpiryAfterHeard(const LobbyServer& s, const WaitingHost& h, uint64_t nowMs) {
    // Being heard extends the stay but not past the lifetime. With 30 s of silence allowed and a
    // lifetime of 600 s, a host heard at 590 s still ends at 600. The 64-bit 1000 keeps the
    // products from overflowing a narrower type.
    return std::min(nowMs + s.Limits.SilenceSeconds * uint64_t{1000}, h.RegisteredMs + s.Limits.LifetimeSeconds * uint64_t{1000});
}

// Clears a host from all its indexes. Its pairing stays in Pairings until that expires, and
// TickLobby drops its entry in IntroPending.
void RemoveHost(LobbyServer& s, std::unordered_map<uint64_t, WaitingHost>::iterator it) {
    WaitingHost& h = it->second;
    s.ExpiryOrder.erase({h.ExpiresMs, it->first});
    if (h.PublicOrder) s.PublicGames.erase(h.PublicOrder);
    auto count = s.HostsPerSource.find(h.Source);
    if (count != s.HostsPerSource.end() && --count->second == 0) s.HostsPerSource.erase(count);
    auto latest = s.LatestRegistration.find(h.RegisteredFrom);
    // The same endpoint may have registered again since; the entry then names the newer code and
    // must stay.
    if (latest != s.LatestRegistration.end() && latest->second == it->first) s.LatestRegistration.erase(latest);
    // Last, because `h` and the key in `it` are read up to here.
    s.Hosts.erase(it);
}

void DropExpired(LobbyServer& s, uint64_t nowMs) {
    while (!s.ExpiryOrder.empty() && s.ExpiryOrder.begin()->first <= nowMs) {
        // Relies on each ExpiryOrder entry having its host, which Register, SetExpiry and
        // RemoveHost see to.
        RemoveHost(s, s.Hosts.find(s.ExpiryOrder.begin()->second));
        ++s.Counters.Expired;
    }
    // Pairings are queued as they are made and all get the same PairingSeconds, so the earliest to
    // expire is at the front.
    while (s.PairingOrderStart < s.PairingOrder.size() && s.PairingOrder[s.PairingOrderStart].first <= nowMs)
        s.Pairings.erase(s.PairingOrder[s.PairingOrderStart++].second);
    // The queue's spent front goes once it is half of it.
    if (s.PairingOrderStart > 64 && s.PairingOrderStart * 2 > s.PairingOrder.size()) {
        // Fewer entries are moved than were spent, so the cost per pairing stays small; the least
        // of 64 spares short queues.
        s.PairingOrder.erase(s.PairingOrder.begin(), s.PairingOrder.begin() + static_cast<std::ptrdiff_t>(s.PairingOrderStart));
        s.PairingOrderStart = 0;
    }
}

// What one side of a pairing is told of the other.
LobbyMessage Introduction(const LobbyServer& s, const WaitingHost& h, LobbyRole to, uint32_t request, uint64_t nowMs) {
    LobbyMessage m;
    m.Kind = LobbyKind::Introduction;
    m.Request = request;
    m.Role = to;
    m.Code = h.Code;
    m.Pairing = h.Pairing;
    // A repeat keeps the first one's moment: both sides still start together.
    const uint64_t since = nowMs - h.PairedMs;
    // With a punch-in of 3000 ms, a repeat sent 500 ms later says 2500, and one sent after the
    // moment has passed says 0.
    m.PunchInMs = static_cast<uint16_t>(since >= s.Limits.PunchInMs ? 0 : s.Limits.PunchInMs - since);
    const bool toHost = to == LobbyRole::Host;
    // The same record serves both sides with the roles swapped. The host's side is its latest
    // address, which KeepAlive may have changed since it registered.
    m.SelfPublic = toHost ? h.Public : h.Joiner;
    m.PeerPublic = toHost ? h.Joiner : h.Public;
    const auto& locals = toHost ? h.JoinerLocals : h.Locals;
    m.Locals.assign(locals.begin(), locals.begin() + (toHost ? h.JoinerLocalCount : h.LocalCount));
    m.RelayOffered = !s.Relay.Host.empty();
    return m;
}

// Only addresses a socket can send to; anything else a host reports is left out.
uint8_t TakeLocals(const std::vector<LobbyEndpoint>& given, std::array<LobbyEndpoint, MaxLocalEndpoints>& kept) {
    // Keeps the given order; usable entries beyond the array's size are dropped.
    uint8_t n = 0;
    for (const LobbyEndpoint& e : given)
        if ((e.Family == 4 || e.Family == 6) && e.Port != 0 && n < kept.size()) kept[n++] = e;
    return n;
}

LobbyMessage Granted(const LobbyServer& s, const WaitingHost& h, const LobbyMessage& asked, uint64_t nowMs) {
    LobbyMessage m = Answer(LobbyKind::Granted, asked);
    m.Code = h.Code;
    m.HostToken = h.Token;
    // Counted to the end of the lifetime, not to ExpiresMs, which also depends on the next
    // KeepAlive. A repeated answer shows the time left, not the full span again.
    m.LifetimeSeconds = static_cast<uint16_t>(SecondsLeft(h.RegisteredMs + s.Limits.LifetimeSeconds * uint64_t{1000}, nowMs));
    m.KeepAliveSeconds = s.Limits.KeepAliveSeconds;
    return m;
}

// The order matters: a repeated request is answered before it can cost anything, and all refusals
// come before the first change to the tables.
void Register(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    // The same request again, its answer lost: the same code, not a second registration.
    const auto latest = s.LatestRegistration.find(c.From);
    if (latest != s.LatestRegistration.end()) {
        // at() relies on RemoveHost having cleared the entry of a host that left. Once a joiner
        // has the code, the same request number counts as a new registration.
        const WaitingHost& h = s.Hosts.at(latest->second);
        if (h.RegisterRequest == asked.Request && !h.Matched) return Send(c, c.From, Granted(s, h, asked, c.NowMs), false);
    }
    if (!Allowed(c, asked, false)) return;
    if (!asked.Name.empty() && !ValidPublicName(asked.Name)) return SendError(c, asked, LobbyError::BadRequest);
    const SourceKey source = SourceOf(c.From);
    const auto count = s.HostsPerSource.find(source);
    if (s.Hosts.size() >= s.Limits.MaxHosts ||
        (count != s.HostsPerSource.end() && count->second >= s.Limits.MaxHostsPerAddress))
        return SendError(c, asked, LobbyError::LobbyFull);
    ConnectCode code;
    uint64_t key = 0;
    int attempt = 0;
    // Draws up to 16 codes; if the last is taken as well, the host is told the lobby is full.
    do {
        code = RandomCode(s);
        key = CodeNumber(code);
    } while (s.Hosts.count(key) && ++attempt < CodeAttempts);
    if (s.Hosts.count(key)) return SendError(c, asked, LobbyError::LobbyFull);

    // The reference stays good through the rest, as an unordered_map does not move its elements.
    WaitingHost& h = s.Hosts[key];
    h.Code = code;
    // Zero is what an unset HostToken holds, so it must not match a host.
    do h.Token = Random64(s);
    while (h.Token == 0);
    h.Source = source;
    h.RegisteredFrom = c.From;
    h.RegisterRequest = asked.Request;
    h.Public = c.From;
    h.LocalCount = TakeLocals(asked.Locals, h.Locals);
    h.Name = asked.Name;
    h.RegisteredMs = c.NowMs;
    // Reads RegisteredMs, so that has to be set first.
    h.ExpiresMs = ExpiryAfterHeard(s, h, c.NowMs);
    s.ExpiryOrder.insert({h.ExpiresMs, key});
    if (!h.Name.empty()) {
        // PublicOrder 0 stands for unlisted; Join and RemoveHost test it before touching
        // PublicGames.
        h.PublicOrder = s.NextPublicOrder++;
        s.PublicGames[h.PublicOrder] = key;
    }
    ++s.HostsPerSource[source];
    // Replaces an earlier registration from this endpoint as the one a repeat is matched with; the
    // earlier host itself stays.
    s.LatestRegistration[c.From] = key;
    ++s.Counters.Registered;
    Send(c, c.From, Granted(s, h, asked, c.NowMs), false);
}

// The host of `code` when `token` is its own: a wrong token and an unknown code answer alike.
WaitingHost* ProvenHost(LobbyServer& s, const LobbyMessage& asked, uint64_t nowMs) {
    auto it = s.Hosts.find(CodeNumber(asked.Code));
    if (it == s.Hosts.end() || it->second.Token != asked.HostToken || it->second.ExpiresMs <= nowMs) return nullptr;
    return &it->second;
}

void KeepAlive(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    // The token is checked before anything is changed, since the sender's address is about to
    // become the host's.
    WaitingHost* h = ProvenHost(s, asked, c.NowMs);
    if (!h) return SendError(c, asked, LobbyError::UnknownCode);
    // Its router may have given it a new mapping: the introduction goes where it is now.
    h->Public = c.From;
    SetExpiry(s, *h, CodeNumber(h->Code), ExpiryAfterHeard(s, *h, c.NowMs));
    LobbyMessage m = Answer(LobbyKind::Alive, asked);
    m.LifetimeSeconds = static_cast<uint16_t>(SecondsLeft(h->RegisteredMs + s.Limits.LifetimeSeconds * uint64_t{1000}, c.NowMs));
    Send(c, c.From, m, true);
    if (h->Matched) {
        // Naming the current pairing shows that the introduction arrived, and TickLobby stops
        // repeating it. Any other value, 0 included, brings it again at once, without using up a
        // timed repeat.
        if (asked.Pairing == h->Pairing) h->IntroRepeatsLeft = 0;
        else Send(c, h->Public, Introduction(s, *h, LobbyRole::Host, 0, c.NowMs), true);
    }
}

void Leave(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    if (!ProvenHost(s, asked, c.NowMs)) return SendError(c, asked, LobbyError::UnknownCode);
    // The joiner can still ask for relay credentials until the pairing expires. A second Leave,
    // its answer lost, gets UnknownCode.
    RemoveHost(s, s.Hosts.find(CodeNumber(asked.Code)));
    Send(c, c.From, Answer(LobbyKind::Left, asked), true);
}

// The longest introduction, with six IPv6 endpoints, is 146 bytes, so a request of at least 160
// has room for it. The code is taken after all refusals, so a refused joiner leaves the host
// waiting.
void Join(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    // Too short for its introduction: taking the code for it would lose the game.
    if (c.RequestBytes < LobbyRequestFloorBytes) {
        ++s.Counters.Dropped;
        return;
    }
    auto it = s.Hosts.find(CodeNumber(asked.Code));
    const bool live = it != s.Hosts.end() && it->second.ExpiresMs > c.NowMs;
    // The joiner asking again (its answer was lost) is told the same, and pays nothing.
    if (live && it->second.Matched && it->second.Joiner == c.From)
        return Send(c, c.From, Introduction(s, it->second, LobbyRole::Joiner, asked.Request, c.NowMs), false);
    // Paid before the code's state is told, so a wrong guess costs as much as a right one.
    if (!Allowed(c, asked, true)) return;
    if (!live) return SendError(c, asked, LobbyError::UnknownCode);
    WaitingHost& h = it->second;
    if (h.Matched) return SendError(c, asked, LobbyError::CodeTaken);
    // Pairings outlive hosts that leave, so they need a bound of their own besides that on Hosts.
    if (s.Pairings.size() >= s.Limits.MaxHosts) return SendError(c, asked, LobbyError::LobbyFull);

    h.Matched = true;
    h.Joiner = c.From;
    h.JoinerLocalCount = TakeLocals(asked.Locals, h.JoinerLocals);
    // The pairing is a key in Pairings and must be unique; 0 is kept for no pairing.
    do h.Pairing = Random64(s);
    while (h.Pairing == 0 || s.Pairings.count(h.Pairing));
    h.PairedMs = c.NowMs;
    h.NextIntroMs = c.NowMs + s.Limits.IntroRepeatMs;
    h.IntroRepeatsLeft = s.Limits.IntroRepeats;
    if (h.PublicOrder) {
        s.PublicGames.erase(h.PublicOrder);
        // Reset so that RemoveHost does not take the host off the list a second time.
        h.PublicOrder = 0;
    }
    const uint64_t expires = c.NowMs + s.Limits.PairingSeconds * uint64_t{1000};
    // Holds the code, not the host, which may be gone before the pairing is.
    s.Pairings[h.Pairing] = {h.Code, expires};
    s.PairingOrder.push_back({expires, h.Pairing});
    // Puts the host on TickLobby's list for repeats, as the one introduction sent below may be
    // lost.
    s.IntroPending.push_back(it->first);
    ++s.Counters.Joined;
    // A code is no proof of who asks: anyone may have read a public one.
    Send(c, c.From, Introduction(s, h, LobbyRole::Joiner, asked.Request, c.NowMs), false);
    Send(c, h.Public, Introduction(s, h, LobbyRole::Host, 0, c.NowMs), true);
}

void ListGames(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    if (!Allowed(c, asked, false)) return;
    LobbyMessage m = Answer(LobbyKind::GameList, asked);
    m.Total = static_cast<uint8_t>(std::min(s.PublicGames.size(), MaxListedGames));
    // A start past the end gives an empty list, not an error.
    m.First = std::min(asked.First, m.Total);
    // The newest first: the likeliest to be still waiting. As many as the request has room for.
    size_t bytes = EncodeLobbyMessage(m).size();
    size_t index = 0;
    for (auto it = s.PublicGames.rbegin(); it != s.PublicGames.rend() && index < m.Total; ++it, ++index) {
        if (index < m.First) continue;
        const WaitingHost& h = s.Hosts.at(it->second);
        // Code, length byte and name. The bare answer is 14 bytes, so a request of 1200 has room
        // for 11 entries with 96-byte names at 105 bytes each.
        const size_t entry = CodeLength + 1 + h.Name.size();
        // Stops instead of trying shorter names further on, so the list has no gaps and the next
        // page starts at First plus the entries received.
        if (bytes + entry > c.RequestBytes) break;
        bytes += entry;
        m.Games.push_back({h.Code, h.Name});
    }
    Send(c, c.From, m, false);
}

void RelayRequest(Context& c, const LobbyMessage& asked, int64_t unixSeconds) {
    LobbyServer& s = c.S;
    // Charged as a lookup, because the pairing asked about is a secret that could be guessed at.
    if (!Allowed(c, asked, true)) return;
    auto it = s.Pairings.find(asked.Pairing);
    if (s.Relay.Host.empty() || asked.Pairing == 0 || it == s.Pairings.end() || it->second.ExpiresMs <= c.NowMs)
        return SendError(c, asked, LobbyError::NoRelay);
    // The relay checks the expiry against calendar time, so this uses unixSeconds, while the
    // lobby's own expiries run on nowMs.
    const RelayLogin login = MakeRelayLogin(s.Relay.Secret, it->second.Code.Text(), unixSeconds + s.Relay.CredentialSeconds);
    // An empty password is how MakeRelayLogin reports failure.
    if (login.Password.empty()) return SendError(c, asked, LobbyError::NoRelay);
    LobbyMessage m = Answer(LobbyKind::RelayCredentials, asked);
    m.RelayHost = s.Relay.Host;
    m.RelayPort = s.Relay.Port;
    m.RelayUser = login.User;
    m.RelayPassword = login.Password;
    m.RelaySeconds = s.Relay.CredentialSeconds;
    // Naming a live pairing is the proof, so the answer may be longer than the request.
    Send(c, c.From, m, true);
}

// A side of a pairing tells the other its address on the relay: there is no other way for it to
// learn it while neither router lets the other in. Only the two endpoints the lobby introduced
// may tell, and only each other.
void RelayAddress(Context& c, const LobbyMessage& asked) {
    LobbyServer& s = c.S;
    if (!Allowed(c, asked, false)) return;
    auto pairing = s.Pairings.find(asked.Pairing);
    if (asked.Pairing == 0 || pairing == s.Pairings.end() || pairing->second.ExpiresMs <= c.NowMs)
        return SendError(c, asked, LobbyError::NoRelay);
    // Pairings hold no endpoints, so the host's record is needed, and this fails once the host has
    // left. The pairing is compared too, as the code may have been granted anew.
    auto host = s.Hosts.find(CodeNumber(pairing->second.Code));
    if (host == s.Hosts.end() || !host->second.Matched || host->second.Pairing != asked.Pairing)
        return SendError(c, asked, LobbyError::NoRelay);
    const WaitingHost& h = host->second;
    const bool fromHost = c.From == h.Public;
    if (!fromHost && !(c.From == h.Joiner)) return SendError(c, asked, LobbyError::NoRelay);
    LobbyMessage m = Answer(LobbyKind::PeerRelayAddress, asked);
    m.Pairing = asked.Pairing;
    m.Relayed = asked.Relayed;
    // The asker gets its own address back as confirmation. The fields are those of the request, so
    // the answer is no longer than it.
    Send(c, c.From, m, false);
    // The other side did not ask, so its copy carries request 0.
    m.Request = 0;
    Send(c, fromHost ? h.Joiner : h.Public, m, true);
}

}  // namespace

// Undoes RandomCode, five bits a character: 00000010 gives 32. A character outside the alphabet
// counts as 0, so codes should be checked before they are used as keys; decoding does that.
uint64_t CodeNumber(const ConnectCode& c) {
    uint64_t v = 0;
    for (char ch : c.Chars) {
        const size_t digit = CodeAlphabet.find(ch);
        v = (v << 5) | (digit == std::string_view::npos ? 0 : digit);
    }
    return v;
}

SourceKey SourceOf(const LobbyEndpoint& e) {
    SourceKey k;
    k.Family = e.Family;
    // An IPv6 source is its first 64 bits, since one network commonly holds that whole range and
    // could change addresses within it. The port is left out, so all sockets of an address share
    // the same buckets and host count.
    const size_t n = e.Family == 6 ? 8 : 4;
    for (size_t i = 0; i < n; ++i) k.Bits = (k.Bits << 8) | e.Address[i];
    return k;
}

void HandleLobbyDatagram(LobbyServer& s, const LobbyEndpoint& from, const uint8_t* bytes, size_t size, uint64_t nowMs,
                         int64_t unixSeconds, std::vector<LobbyOutgoing>& out) {
    ++s.Counters.Received;
    // Before the handlers, so that none of them counts or lists what has already run out.
    DropExpired(s, nowMs);
    Context c{s, from, size, nowMs, out};
    LobbyMessage asked;
    switch (DecodeLobbyMessage(bytes, size, asked)) {
        case LobbyDecode::Ok: break;
        case LobbyDecode::OtherVersion:
            // An error is not answered with an error, or two ends of different versions could go
            // on answering each other.
            if (asked.Kind != LobbyKind::Error) SendError(c, asked, LobbyError::BadVersion, LobbyProtocolVersion);
            return;
        // Foreign, oversized and malformed datagrams are counted and get no answer.
        default: ++s.Counters.Dropped; return;
    }
    switch (asked.Kind) {
        case LobbyKind::RegisterHost: return Register(c, asked);
        case LobbyKind::KeepAlive: return KeepAlive(c, asked);
        case LobbyKind::Leave: return Leave(c, asked);
        case LobbyKind::Join: return Join(c, asked);
        case LobbyKind::ListGames: return ListGames(c, asked);
        case LobbyKind::RelayRequest: return RelayRequest(c, asked, unixSeconds);
        case LobbyKind::RelayAddress: return RelayAddress(c, asked);
        default: ++s.Counters.Dropped; return;  // answers are for games, not for the lobby
    }
}

void TickLobby(LobbyServer& s, uint64_t nowMs, std::vector<LobbyOutgoing>& out) {
    DropExpired(s, nowMs);
    // The test also does the work: it sends the repeat that is due and then says whether the entry
    // is finished. An entry goes when its host is gone, a KeepAlive has confirmed the pairing or
    // the repeats are used up.
    std::erase_if(s.IntroPending, [&](uint64_t code) {
        auto it = s.Hosts.find(code);
        if (it == s.Hosts.end() || it->second.IntroRepeatsLeft == 0) return true;
        WaitingHost& h = it->second;
        if (h.NextIntroMs <= nowMs) {
            --h.IntroRepeatsLeft;
            h.NextIntroMs = nowMs + s.Limits.IntroRepeatMs;
            // Goes straight to `out`, as there is no request whose length could limit it.
            out.push_back({h.Public, EncodeLobbyMessage(Introduction(s, h, LobbyRole::Host, 0, nowMs))});
        }
        return h.IntroRepeatsLeft == 0;
    });
    if (nowMs >= s.NextSourceSweepMs) {
        // A source whose buckets are paid off is the same as one never seen.
        std::erase_if(s.Sources, [&](const auto& e) { return e.second.first <= nowMs && e.second.second <= nowMs; });
        s.NextSourceSweepMs = nowMs + SourceSweepMs;
    }
}
