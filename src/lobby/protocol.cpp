/*
 * Turns lobby messages into datagrams and back. EncodeLobbyMessage writes the header through
 * Writer and WriteBody adds the fields of the message's kind; DecodeLobbyMessage takes the same
 * path with Reader, ReadBody and TakePadding. WriteBody and ReadBody must name the same fields in
 * the same order, since nothing on the wire labels them. Writing cuts or replaces many
 * out-of-range values, while reading records them in Reader's Failed flag, which is checked after
 * the fields. The remaining functions check connect codes and public names and put errors into
 * words.
 */
#include "lobby/protocol.h"

#include "state/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t Magic[4] = {'K', 'R', 'L', 'B'};
constexpr uint8_t FamilyNone = 0;
constexpr uint8_t FamilyV4 = 4;
constexpr uint8_t FamilyV6 = 6;

struct Writer {
    std::vector<uint8_t> Out;

    void U8(uint8_t v) { Out.push_back(v); }
    // Low byte first, whatever the machine's own order: 0x0102 in two bytes goes out as 02 01.
    void Number(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) Out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v) { Number(v, 2); }
    void U32(uint32_t v) { Number(v, 4); }
    void U64(uint64_t v) { Number(v, 8); }
    void Text(const std::string& s, size_t cap) {
        // The cap counts bytes, not characters, and has to stay at 255 or below, because the
        // length goes out in one byte.
        const size_t n = std::min(s.size(), cap);
        U8(static_cast<uint8_t>(n));
        Out.insert(Out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    void Code(const ConnectCode& c) { Out.insert(Out.end(), c.Chars.begin(), c.Chars.end()); }
    void Endpoint(const LobbyEndpoint& e) {
        // An unknown family goes out as none, with no address and port 0. Reader::Endpoint refuses
        // both an unknown family and a port without a family, so writing them as they are would
        // spoil the whole message.
        const uint8_t family = e.Family == FamilyV4 || e.Family == FamilyV6 ? e.Family : FamilyNone;
        U8(family);
        const size_t n = family == FamilyV4 ? 4 : family == FamilyV6 ? 16 : 0;
        Out.insert(Out.end(), e.Address.begin(), e.Address.begin() + static_cast<std::ptrdiff_t>(n));
        U16(family == FamilyNone ? 0 : e.Port);
    }
    void Endpoints(const std::vector<LobbyEndpoint>& list) {
        const size_t n = std::min(list.size(), MaxLocalEndpoints);
        U8(static_cast<uint8_t>(n));
        for (size_t i = 0; i < n; ++i) Endpoint(list[i]);
    }
};

// The shared reader, with the lobby's texts, codes and endpoints.
struct Reader : ByteReader {
    void Text(std::string& s, size_t cap) {
        const size_t n = U8();
        // A length over the cap spoils the message even when the bytes are there; the field is not
        // quietly shortened as Writer::Text does.
        if (n > cap) Failed = true;
        if (!Has(n)) return;
        s.assign(reinterpret_cast<const char*>(Bytes + At), n);
        At += n;
    }
    void Code(ConnectCode& c) {
        if (!Has(CodeLength)) return;
        std::memcpy(c.Chars.data(), Bytes + At, CodeLength);
        At += CodeLength;
        // Codes on the wire must already be in their final form. Lower case and the look-alike
        // letters are mapped in ParseConnectCode, not here.
        if (!ValidConnectCode(c)) Failed = true;
    }
    void Endpoint(LobbyEndpoint& e) {
        e.Family = U8();
        const size_t n = e.Family == FamilyV4 ? 4 : e.Family == FamilyV6 ? 16 : 0;
        // Both family 0 and an unknown family give n == 0; just the unknown one is an error.
        if (e.Family != FamilyNone && n == 0) Failed = true;
        if (!Has(n)) return;
        // An IPv4 address fills the first 4 bytes and leaves the other 12 as they were, zero in a
        // fresh message. Endpoints are compared over all 16, so leftovers there would make equal
        // addresses differ.
        std::memcpy(e.Address.data(), Bytes + At, n);
        At += n;
        e.Port = U16();
        if (e.Family == FamilyNone && e.Port != 0) Failed = true;
    }
    void Endpoints(std::vector<LobbyEndpoint>& list) {
        const size_t n = U8();
        if (n > MaxLocalEndpoints) Failed = true;
        // Stops before the resize, so a refused count does not size the list.
        if (Failed) return;
        list.resize(n);
        for (LobbyEndpoint& e : list) Endpoint(e);
    }
    bool Flag() {
        const uint8_t v = U8();
        if (v > 1) Failed = true;
        return v == 1;
    }
};

// The kinds lie in two runs, 1 to 7 for requests and 64 to 71 for answers. A kind added at the end
// of either run needs its bound moved here, or decoding refuses it.
bool KnownKind(uint8_t k) {
    return (k >= static_cast<uint8_t>(LobbyKind::RegisterHost) && k <= static_cast<uint8_t>(LobbyKind::RelayAddress)) ||
           (k >= static_cast<uint8_t>(LobbyKind::Granted) && k <= static_cast<uint8_t>(LobbyKind::PeerRelayAddress));
}

// Each case must match its twin in ReadBody field by field. A kind without a case would go out as
// a bare header.
void WriteBody(Writer& w, const LobbyMessage& m) {
    switch (m.Kind) {
        case LobbyKind::RegisterHost:
            w.Endpoints(m.Locals);
            w.Text(m.Name, MaxPublicNameBytes);
            break;
        case LobbyKind::KeepAlive:
            w.Code(m.Code);
            w.U64(m.HostToken);
            w.U64(m.Pairing);
            break;
        case LobbyKind::Leave:
            w.Code(m.Code);
            w.U64(m.HostToken);
            break;
        case LobbyKind::Join:
            w.Code(m.Code);
            w.Endpoints(m.Locals);
            break;
        case LobbyKind::ListGames: w.U8(m.First); break;
        case LobbyKind::RelayRequest: w.U64(m.Pairing); break;
        case LobbyKind::RelayAddress:
        case LobbyKind::PeerRelayAddress:
            w.U64(m.Pairing);
            w.Endpoint(m.Relayed);
            break;
        case LobbyKind::Granted:
            w.Code(m.Code);
            w.U64(m.HostToken);
            w.U16(m.LifetimeSeconds);
            w.U16(m.KeepAliveSeconds);
            break;
        case LobbyKind::Alive: w.U16(m.LifetimeSeconds); break;
        case LobbyKind::Left: break;
        case LobbyKind::Introduction:
            // Anything but Joiner goes out as Host, since ReadBody refuses other role values.
            w.U8(static_cast<uint8_t>(m.Role == LobbyRole::Joiner ? LobbyRole::Joiner : LobbyRole::Host));
            w.Code(m.Code);
            w.U64(m.Pairing);
            w.U16(m.PunchInMs);
            w.Endpoint(m.SelfPublic);
            w.Endpoint(m.PeerPublic);
            w.Endpoints(m.Locals);
            w.U8(m.RelayOffered ? 1 : 0);
            break;
        case LobbyKind::GameList: {
            const size_t count = std::min(m.Games.size(), MaxListedGames);
            // The three numbers are bent until first + count <= total <= 50, which ReadBody
            // demands. With 10 games, First 45 and Total 20, first becomes min(45, 40) = 40 and
            // total is raised to 50. Limiting first beforehand also keeps the clamp's lower bound
            // from passing its upper one.
            const size_t first = std::min<size_t>(m.First, MaxListedGames - count);
            w.U8(static_cast<uint8_t>(std::clamp<size_t>(m.Total, first + count, MaxListedGames)));
            w.U8(static_cast<uint8_t>(first));
            w.U8(static_cast<uint8_t>(count));
            for (size_t i = 0; i < count; ++i) {
                w.Code(m.Games[i].Code);
                w.Text(m.Games[i].Name, MaxPublicNameBytes);
            }
            break;
        }
        case LobbyKind::RelayCredentials:
            w.Text(m.RelayHost, MaxRelayHostBytes);
            w.U16(m.RelayPort);
            w.Text(m.RelayUser, MaxRelayUserBytes);
            w.Text(m.RelayPassword, MaxRelayPasswordBytes);
            w.U32(m.RelaySeconds);
            break;
        case LobbyKind::Error:
            w.U8(static_cast<uint8_t>(m.Reason));
            w.U32(m.Detail);
            break;
    }
}

// Reading goes on after most failures, so the fields mean nothing until the caller has looked at
// r.Failed.
void ReadBody(Reader& r, LobbyMessage& m) {
    switch (m.Kind) {
        case LobbyKind::RegisterHost:
            r.Endpoints(m.Locals);
            r.Text(m.Name, MaxPublicNameBytes);
            break;
        case LobbyKind::KeepAlive:
            r.Code(m.Code);
            m.HostToken = r.U64();
            m.Pairing = r.U64();
            break;
        case LobbyKind::Leave:
            r.Code(m.Code);
            m.HostToken = r.U64();
            break;
        case LobbyKind::Join:
            r.Code(m.Code);
            r.Endpoints(m.Locals);
            break;
        case LobbyKind::ListGames: m.First = r.U8(); break;
        case LobbyKind::RelayRequest: m.Pairing = r.U64(); break;
        case LobbyKind::RelayAddress:
        case LobbyKind::PeerRelayAddress:
            m.Pairing = r.U64();
            r.Endpoint(m.Relayed);
            break;
        case LobbyKind::Granted:
            r.Code(m.Code);
            m.HostToken = r.U64();
            m.LifetimeSeconds = r.U16();
            m.KeepAliveSeconds = r.U16();
            break;
        case LobbyKind::Alive: m.LifetimeSeconds = r.U16(); break;
        case LobbyKind::Left: break;
        case LobbyKind::Introduction: {
            const uint8_t role = r.U8();
            if (role != static_cast<uint8_t>(LobbyRole::Host) && role != static_cast<uint8_t>(LobbyRole::Joiner))
                r.Failed = true;
            m.Role = static_cast<LobbyRole>(role);
            r.Code(m.Code);
            m.Pairing = r.U64();
            m.PunchInMs = r.U16();
            r.Endpoint(m.SelfPublic);
            r.Endpoint(m.PeerPublic);
            r.Endpoints(m.Locals);
            m.RelayOffered = r.Flag();
            break;
        }
        case LobbyKind::GameList: {
            m.Total = r.U8();
            m.First = r.U8();
            const size_t count = r.U8();
            // The sum is made in size_t, so it cannot wrap at 255. Total 12, First 10 and count 3
            // give 13 > 12 and are refused, before the list is resized.
            if (m.Total > MaxListedGames || m.First + count > m.Total) r.Failed = true;
            if (r.Failed) return;
            m.Games.resize(count);
            for (ListedGame& g : m.Games) {
                r.Code(g.Code);
                r.Text(g.Name, MaxPublicNameBytes);
            }
            break;
        }
        case LobbyKind::RelayCredentials:
            r.Text(m.RelayHost, MaxRelayHostBytes);
            m.RelayPort = r.U16();
            r.Text(m.RelayUser, MaxRelayUserBytes);
            r.Text(m.RelayPassword, MaxRelayPasswordBytes);
            m.RelaySeconds = r.U32();
            break;
        case LobbyKind::Error: {
            const uint8_t reason = r.U8();
            // Any other value is kept, even one LobbyError does not name, so a newer reason does
            // not spoil the message; DescribeLobbyError has a general line for those.
            if (reason == 0) r.Failed = true;
            m.Reason = static_cast<LobbyError>(reason);
            m.Detail = r.U32();
            break;
        }
    }
}

// Only zero bytes may follow the fields.
bool TakePadding(Reader& r, LobbyMessage& m) {
    // Has to run after ReadBody: r.At then marks the first byte past the fields, and after a
    // failure it marks nothing useful.
    if (r.Failed) return false;
    for (size_t i = r.At; i < r.Size; ++i)
        if (r.Bytes[i] != 0) return false;
    // Kept in the message so that encoding it again gives the same length. It fits 16 bits because
    // the datagram was held to MaxLobbyMessageBytes.
    m.Padding = static_cast<uint16_t>(r.Size - r.At);
    return true;
}

// Decodes one UTF-8 sequence at `at`; 0 when it is not a valid, shortest one.
size_t Utf8Length(std::string_view s, size_t at, uint32_t& point) {
    // Goes through uint8_t because char may be signed, which would upset the comparisons and
    // shifts below. `at` must lie inside `s`.
    const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = b(at);
    size_t n = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    // The lead byte's high bits give the length and its low bits start the code point. A
    // continuation byte (0x80 to 0xbf) or 0xf8 and above cannot start a sequence.
    if ((lead & 0xe0) == 0xc0) n = 2, point = lead & 0x1f;
    else if ((lead & 0xf0) == 0xe0) n = 3, point = lead & 0x0f;
    else if ((lead & 0xf8) == 0xf0) n = 4, point = lead & 0x07;
    else return 0;
    if (s.size() - at < n) return 0;
    // Each further byte adds six bits: for C3 A9 the lead leaves 3, and (3 << 6) | 0x29 is 0xe9.
    for (size_t i = 1; i < n; ++i) {
        if ((b(at + i) & 0xc0) != 0x80) return 0;
        point = (point << 6) | (b(at + i) & 0x3f);
    }
    // Indexed by length, the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused as an overlong form; surrogates and values past 0x10ffff go too.
    constexpr uint32_t Shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < Shortest[n] || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff)) return 0;
    return n;
}

}  // namespace

std::vector<uint8_t> EncodeLobbyMessage(const LobbyMessage& m) {
    Writer w;
    w.Out.reserve(LobbyHeaderBytes + 64 + m.Padding);
    w.Out.insert(w.Out.end(), Magic, Magic + 4);
    w.U16(m.Version);
    w.U8(static_cast<uint8_t>(m.Kind));
    w.U32(m.Request);
    WriteBody(w, m);
    // The min keeps the subtraction from wrapping when the fields alone reach the limit; the
    // padding is then 0.
    const size_t room = MaxLobbyMessageBytes - std::min(w.Out.size(), MaxLobbyMessageBytes);
    w.Out.resize(w.Out.size() + std::min<size_t>(m.Padding, room), 0);
    return w.Out;
}

// Encodes twice, first without padding to learn the length, then with the difference. A ListGames
// request is 12 bytes bare and gets 1188 of padding to reach 1200; a request already at its floor
// gets none.
std::vector<uint8_t> EncodeLobbyRequest(LobbyMessage m) {
    m.Padding = 0;
    const size_t floor = m.Kind == LobbyKind::ListGames ? ListRequestBytes : LobbyRequestFloorBytes;
    const size_t bare = EncodeLobbyMessage(m).size();
    if (bare < floor) m.Padding = static_cast<uint16_t>(floor - bare);
    return EncodeLobbyMessage(m);
}

LobbyDecode DecodeLobbyMessage(const uint8_t* bytes, size_t size, LobbyMessage& out) {
    // The size is tested first so that memcmp stays within the datagram. Reading then starts at
    // offset 4, past the magic.
    if (size < LobbyHeaderBytes || std::memcmp(bytes, Magic, 4) != 0) return LobbyDecode::Foreign;
    if (size > MaxLobbyMessageBytes) return LobbyDecode::Oversized;
    Reader r{{bytes, size, 4}};
    LobbyMessage m;
    m.Version = r.U16();
    const uint8_t kind = r.U8();
    m.Kind = static_cast<LobbyKind>(kind);
    m.Request = r.U32();
    // Comes before the test of the kind, since another version may number its kinds differently.
    // Bytes after the fields are not examined here.
    if (m.Version != LobbyProtocolVersion) {
        // The header and the error are the same in every version: a lobby or a game of
        // another one can still say so.
        if (m.Kind == LobbyKind::Error) {
            ReadBody(r, m);
            if (r.Failed) return LobbyDecode::Malformed;
        }
        out = std::move(m);
        return LobbyDecode::OtherVersion;
    }
    // ReadBody does nothing for a kind without a case, so an unknown kind with an empty or
    // all-zero body would otherwise pass as Ok.
    if (!KnownKind(kind)) return LobbyDecode::Malformed;
    ReadBody(r, m);
    if (!TakePadding(r, m)) return LobbyDecode::Malformed;
    // Everything was read into a local message, so `out` changes just when the result is Ok or
    // OtherVersion.
    out = std::move(m);
    return LobbyDecode::Ok;
}

// A default-built code, all NULs, does not pass.
bool ValidConnectCode(const ConnectCode& c) {
    return std::all_of(c.Chars.begin(), c.Chars.end(),
                       [](char ch) { return ch != '\0' && CodeAlphabet.find(ch) != std::string_view::npos; });
}

bool ParseConnectCode(std::string_view text, ConnectCode& out) {
    ConnectCode c;
    size_t n = 0;
    for (char ch : text) {
        if (ch == ' ' || ch == '-') continue;
        // Upper case comes first, so that o, i and l also reach the replacements below:
        // "ol1a-bcde" becomes 011ABCDE. U has no replacement and is refused.
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch == 'O') ch = '0';
        if (ch == 'I' || ch == 'L') ch = '1';
        // The length is tested before the write, so a ninth character fails instead of landing
        // past the array.
        if (n == CodeLength || CodeAlphabet.find(ch) == std::string_view::npos) return false;
        c.Chars[n++] = ch;
    }
    if (n != CodeLength) return false;
    out = c;
    return true;
}

bool ValidPublicName(std::string_view name) {
    // The byte limit is 24 characters of 4 bytes each. It does not replace the count at the end:
    // 25 plain letters are well under 96 bytes and still too many.
    if (name.empty() || name.size() > MaxPublicNameBytes) return false;
    size_t chars = 0;
    for (size_t at = 0; at < name.size(); ++chars) {
        uint32_t point = 0;
        const size_t n = Utf8Length(name, at, point);
        // C0 and C1 controls, DEL, and the line and paragraph separators.
        if (n == 0 || point < 0x20 || (point >= 0x7f && point < 0xa0) || point == 0x2028 || point == 0x2029)
            return false;
        at += n;
    }
    return chars <= MaxPublicNameChars;
}

const char* DescribeLobbyError(LobbyError reason) {
    switch (reason) {
        case LobbyError::BadVersion: return "the lobby speaks another version of the game's protocol";
        case LobbyError::UnknownCode: return "no game waits with this code (it was mistyped, has expired, or its host left)";
        case LobbyError::CodeTaken: return "another player has already joined the game with this code";
        case LobbyError::RateLimited: return "too many codes asked for from this address; wait a moment";
        case LobbyError::LobbyFull: return "the lobby is full; try again later";
        case LobbyError::NoRelay: return "the lobby has no relay to offer";
        case LobbyError::BadRequest: return "the lobby refused the request";
    }
    // Reached by a reason outside the enum, which decoding lets through.
    return "the lobby refused the request";
}
