// The lobby's messages: what is encoded decodes to the same, within its limits, and nothing
// malformed gets through.
#include <gtest/gtest.h>

#include "lobby/lobby_fixtures.h"
#include "lobby/protocol.h"

namespace {

// The starting point of the messages in these tests. The four bytes of Request all differ, so one
// that is dropped or misplaced can't go unnoticed.
LobbyMessage Of(LobbyKind kind) {
    LobbyMessage m;
    m.Kind = kind;
    m.Request = 0x01020304;
    return m;
}

// Fills in the fields each kind carries, with values that differ from the defaults, so a field
// left out of the encoding shows as a difference. The malformed cases further down edit these
// messages at fixed offsets: changing the number, order or family of the endpoints here moves
// those offsets.
std::vector<LobbyMessage> OneOfEachKind() {
    std::vector<LobbyMessage> all;
    LobbyMessage m = Of(LobbyKind::RegisterHost);
    // One endpoint of each family, so that both encoded sizes occur ahead of the name.
    m.Locals = {V4(192, 168, 1, 20, 7777), V6(0, 9, 7777)};
    m.Name = "Ålvik 対戦";
    all.push_back(m);
    m = Of(LobbyKind::KeepAlive);
    m.Code = Code("7K2M9XQ0");
    m.HostToken = 0x1122334455667788ull;
    m.Pairing = 42;
    all.push_back(m);
    m = Of(LobbyKind::Leave);
    m.Code = Code("ZZZZZZZZ");
    m.HostToken = 1;
    all.push_back(m);
    m = Of(LobbyKind::Join);
    m.Code = Code("00000000");
    m.Locals = {V4(10, 0, 0, 2, 1), V4(10, 0, 0, 3, 2), V4(10, 0, 0, 4, 3), V6(0, 1, 4)};
    all.push_back(m);
    m = Of(LobbyKind::ListGames);
    m.First = 35;
    all.push_back(m);
    m = Of(LobbyKind::RelayRequest);
    m.Pairing = ~0ull;
    all.push_back(m);
    m = Of(LobbyKind::RelayAddress);
    m.Pairing = 77;
    m.Relayed = V4(203, 0, 113, 1, 49160);
    all.push_back(m);
    m = Of(LobbyKind::Granted);
    m.Code = Code("ABCDEFGH");
    m.HostToken = 5;
    m.LifetimeSeconds = 1800;
    m.KeepAliveSeconds = 5;
    all.push_back(m);
    m = Of(LobbyKind::Alive);
    m.LifetimeSeconds = 17;
    all.push_back(m);
    all.push_back(Of(LobbyKind::Left));
    m = Of(LobbyKind::Introduction);
    m.Role = LobbyRole::Joiner;
    m.Code = Code("JKMNPQRS");
    m.Pairing = 0xdeadbeefcafef00dull;
    m.PunchInMs = 150;
    m.SelfPublic = V4(198, 51, 100, 7, 40000);
    m.PeerPublic = V6(0, 3, 50000);
    m.Locals = {V4(192, 168, 0, 2, 7777)};
    m.RelayOffered = true;
    all.push_back(m);
    m = Of(LobbyKind::GameList);
    // The total is at its limit, while the two entries start at 3, so they fit well within it. The
    // malformed case for entries past the total relies on there being two.
    m.Total = MaxListedGames;
    m.First = 3;
    m.Games = {{Code("TVWXYZ12"), "first"}, {Code("3456789A"), std::string(MaxPublicNameBytes, 'n')}};
    all.push_back(m);
    m = Of(LobbyKind::RelayCredentials);
    m.RelayHost = "turn.example.net";
    m.RelayPort = 3478;
    m.RelayUser = "1798761600:7K2M9XQ0";
    m.RelayPassword = "q3Sj8yeUDmLfifKsIdJtACeG6vj=";
    m.RelaySeconds = 86400;
    all.push_back(m);
    m = Of(LobbyKind::PeerRelayAddress);
    m.Pairing = 78;
    m.Relayed = V6(0, 2, 49161);
    all.push_back(m);
    m = Of(LobbyKind::Error);
    m.Reason = LobbyError::RateLimited;
    m.Detail = 2000;
    m.Padding = 7;
    all.push_back(m);
    return all;
}

TEST(LobbyProtocol, EveryKindDecodesToWhatWasEncoded) {
    for (const LobbyMessage& m : OneOfEachKind()) {
        // The message has to fit the size limit, decode, and compare equal as a whole, which also
        // covers the fields its kind doesn't use.
        const std::vector<uint8_t> bytes = EncodeLobbyMessage(m);
        ASSERT_LE(bytes.size(), MaxLobbyMessageBytes);
        LobbyMessage back;
        ASSERT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), back), LobbyDecode::Ok) << "kind " << int(m.Kind);
        EXPECT_EQ(back, m) << "kind " << int(m.Kind);
    }
}

TEST(LobbyProtocol, RequestsArePaddedSoNoUnprovenAnswerOutgrowsThem) {
    // A UDP sender's address can be forged. If an answer is no larger than its request, the lobby
    // can't be used to send more traffic to someone else than the sender spent.
    for (LobbyKind kind : {LobbyKind::RegisterHost, LobbyKind::Join, LobbyKind::ListGames, LobbyKind::KeepAlive}) {
        LobbyMessage m = Of(kind);
        m.Code = Code("ABCDEFGH");
        const std::vector<uint8_t> bytes = EncodeLobbyRequest(m);
        // Asking for the list is padded to a size of its own, because a page of games is longer
        // than the other answers checked here.
        EXPECT_EQ(bytes.size(), kind == LobbyKind::ListGames ? ListRequestBytes : LobbyRequestFloorBytes);
        LobbyMessage back;
        ASSERT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), back), LobbyDecode::Ok);
        EXPECT_EQ(back.Kind, kind);
    }
    // The answers an unproven sender can get: a code, or an error.
    LobbyMessage granted = Of(LobbyKind::Granted);
    granted.Code = Code("ABCDEFGH");
    EXPECT_LE(EncodeLobbyMessage(granted).size(), LobbyRequestFloorBytes);
    EXPECT_LE(EncodeLobbyMessage(Of(LobbyKind::Error)).size(), LobbyRequestFloorBytes);
    LobbyMessage intro = Of(LobbyKind::Introduction);
    intro.Code = Code("ABCDEFGH");
    // IPv6 endpoints take the most bytes, and the local ones are filled up to their limit, so this
    // is the introduction at its largest.
    intro.SelfPublic = intro.PeerPublic = V6(1, 1, 1);
    intro.Locals.assign(MaxLocalEndpoints, V6(1, 2, 2));
    EXPECT_LE(EncodeLobbyMessage(intro).size(), LobbyRequestFloorBytes);
    // A full page of the list, with the longest names, within the request that asks for it.
    LobbyMessage list = Of(LobbyKind::GameList);
    list.Total = MaxListedGames;
    // Eleven entries make the full page. With names at their byte limit this is the worst case, so
    // a larger page, longer names or a smaller request would break the bound.
    list.Games.assign(11, ListedGame{Code("ABCDEFGH"), std::string(MaxPublicNameBytes, 'x')});
    EXPECT_LE(EncodeLobbyMessage(list).size(), ListRequestBytes);
}

// The encoder must shorten what is too long, not send something the decoder would refuse. The
// checks set only upper bounds, so they don't fix which entries or characters are kept.
TEST(LobbyProtocol, FieldsBeyondTheirLimitsAreCutSoTheyStillDecode) {
    LobbyMessage m = Of(LobbyKind::Join);
    m.Code = Code("ABCDEFGH");
    m.Locals.assign(MaxLocalEndpoints + 3, V4(10, 0, 0, 1, 9));
    LobbyMessage list = Of(LobbyKind::GameList);
    list.Games.assign(MaxListedGames + 5, ListedGame{Code("ABCDEFGH"), "g"});
    // The start lies beyond any total allowed, so the encoder has to bring First, Total and the
    // entries into line with one another.
    list.First = 200;
    LobbyMessage relay = Of(LobbyKind::RelayCredentials);
    relay.RelayHost = std::string(400, 'h');
    relay.RelayUser = std::string(100, 'u');
    for (const LobbyMessage& sent : {m, list, relay}) {
        const std::vector<uint8_t> bytes = EncodeLobbyMessage(sent);
        LobbyMessage back;
        ASSERT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), back), LobbyDecode::Ok) << "kind " << int(sent.Kind);
        EXPECT_LE(back.Locals.size(), MaxLocalEndpoints);
        EXPECT_LE(back.Games.size(), MaxListedGames);
        EXPECT_LE(back.First + back.Games.size(), back.Total);
        EXPECT_LE(back.RelayHost.size(), MaxRelayHostBytes);
        EXPECT_LE(back.RelayUser.size(), MaxRelayUserBytes);
    }
}

// Gives an empty vector for a kind that isn't in the list. The cases below edit by index, so each
// kind they name has to be in OneOfEachKind.
std::vector<uint8_t> EncodedOf(LobbyKind kind) {
    for (const LobbyMessage& m : OneOfEachKind())
        if (m.Kind == kind) return EncodeLobbyMessage(m);
    return {};
}

using Bytes = std::vector<uint8_t>;

// Offsets into the bodies of OneOfEachKind(): the header takes 11 bytes.
TEST(LobbyProtocol, MalformedMessagesAreRefusedWhole) {
    // The kind is byte 6 and the body starts at 11. In Join the code takes 11 to 18, so the
    // endpoint count is at 19 and the first family at 20. In RegisterHost the count is at 11, an
    // IPv4 endpoint takes 1 + 4 + 2 = 7 bytes and an IPv6 one 1 + 16 + 2 = 19, which puts the
    // name's length at 12 + 7 + 19 = 38. In GameList the total is at 11 and the first index at 12:
    // with 49 there, two entries would reach 51 of 50.
    const struct {
        const char* Name;
        LobbyKind Kind;
        void (*Edit)(Bytes&);
        LobbyDecode Expected;
    } cases[] = {
        {"wrong magic", LobbyKind::Alive, [](Bytes& b) { b[0] = 'X'; }, LobbyDecode::Foreign},
        {"shorter than a header", LobbyKind::Left, [](Bytes& b) { b.pop_back(); }, LobbyDecode::Foreign},
        {"unknown kind", LobbyKind::Alive, [](Bytes& b) { b[6] = 200; }, LobbyDecode::Malformed},
        {"kind between requests and answers", LobbyKind::Alive, [](Bytes& b) { b[6] = 8; }, LobbyDecode::Malformed},
        {"truncated field", LobbyKind::Granted, [](Bytes& b) { b.pop_back(); }, LobbyDecode::Malformed},
        {"a non-zero byte after the fields", LobbyKind::Left, [](Bytes& b) { b.push_back(1); }, LobbyDecode::Malformed},
        {"code outside the alphabet", LobbyKind::KeepAlive, [](Bytes& b) { b[11] = 'U'; }, LobbyDecode::Malformed},
        {"code in lower case", LobbyKind::KeepAlive, [](Bytes& b) { b[12] = 'k'; }, LobbyDecode::Malformed},
        {"too many local endpoints", LobbyKind::Join, [](Bytes& b) { b[19] = MaxLocalEndpoints + 1; },
         LobbyDecode::Malformed},
        {"unknown address family", LobbyKind::Join, [](Bytes& b) { b[20] = 5; }, LobbyDecode::Malformed},
        {"a port on no address", LobbyKind::Join, [](Bytes& b) { b[20] = 0; }, LobbyDecode::Malformed},
        {"name longer than its limit", LobbyKind::RegisterHost, [](Bytes& b) { b[12 + 7 + 19] = MaxPublicNameBytes + 1; },
         LobbyDecode::Malformed},
        {"role neither host nor joiner", LobbyKind::Introduction, [](Bytes& b) { b[11] = 3; }, LobbyDecode::Malformed},
        {"relay flag neither 0 nor 1", LobbyKind::Introduction, [](Bytes& b) { b.back() = 2; }, LobbyDecode::Malformed},
        {"list total beyond 50", LobbyKind::GameList, [](Bytes& b) { b[11] = MaxListedGames + 1; },
         LobbyDecode::Malformed},
        {"list entries past the total", LobbyKind::GameList, [](Bytes& b) { b[12] = MaxListedGames - 1; },
         LobbyDecode::Malformed},
        {"error of no reason", LobbyKind::Error, [](Bytes& b) { b[11] = 0; }, LobbyDecode::Malformed},
        {"longer than a datagram may be", LobbyKind::Left, [](Bytes& b) { b.resize(MaxLobbyMessageBytes + 1); },
         LobbyDecode::Oversized},
    };
    // Each case starts from a newly encoded message, so edits don't add up. The 77 is a marker: a
    // decoder that wrote into the output before it had checked the whole message would replace it.
    for (const auto& c : cases) {
        Bytes bytes = EncodedOf(c.Kind);
        c.Edit(bytes);
        LobbyMessage out = Of(LobbyKind::Left);
        out.Request = 77;
        EXPECT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), out), c.Expected) << c.Name;
        EXPECT_EQ(out.Request, 77u) << c.Name << ": a refused message changed the output";
    }
}

TEST(LobbyProtocol, AnotherVersionIsToldByItsHeaderAndItsErrorsStillRead) {
    LobbyMessage join = Of(LobbyKind::Join);
    join.Version = LobbyProtocolVersion + 1;
    join.Code = Code("ABCDEFGH");
    std::vector<uint8_t> bytes = EncodeLobbyMessage(join);
    // In the current version a non-zero byte after the fields makes a message malformed. Here the
    // version has to be looked at first, so that the sender can be told about it.
    bytes.push_back(0x55);  // a later version may carry more
    LobbyMessage out;
    ASSERT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), out), LobbyDecode::OtherVersion);
    // Only kind, version and request are relied on, since the rest of another version's body may
    // be laid out differently. They are enough to answer the right request.
    EXPECT_EQ(out.Kind, LobbyKind::Join);
    EXPECT_EQ(out.Version, LobbyProtocolVersion + 1);
    EXPECT_EQ(out.Request, join.Request);

    LobbyMessage refusal = Of(LobbyKind::Error);
    refusal.Version = LobbyProtocolVersion + 3;
    refusal.Reason = LobbyError::BadVersion;
    refusal.Detail = LobbyProtocolVersion + 3;
    bytes = EncodeLobbyMessage(refusal);
    // An error is the exception: its reason and detail are read even from another version, so a
    // player can be told why the lobby refused. That works only while the layout of errors stays
    // the same across versions.
    ASSERT_EQ(DecodeLobbyMessage(bytes.data(), bytes.size(), out), LobbyDecode::OtherVersion);
    EXPECT_EQ(out.Kind, LobbyKind::Error);
    EXPECT_EQ(out.Reason, LobbyError::BadVersion);
    EXPECT_EQ(out.Detail, LobbyProtocolVersion + 3u);
}

TEST(LobbyProtocol, CodesAreReadAsPlayersTypeThem) {
    // Spaces and the dash are dropped, and letters are read in upper case. Look-alikes become
    // digits: in "iLo0abcd" the i and L become 1 and the o becomes 0, giving "1100ABCD". After
    // that exactly eight characters of the alphabet must be left, so seven, nine, a U or a colon
    // is refused.
    const struct {
        const char* Typed;
        const char* Read;  // nullptr: not a code
    } cases[] = {
        {"7K2M9XQ0", "7K2M9XQ0"},
        {"7k2m-9xq0", "7K2M9XQ0"},
        {" 7K2M 9XQO ", "7K2M9XQ0"},
        {"iLo0abcd", "1100ABCD"},
        {"7K2M9XQ", nullptr},
        {"7K2M9XQ01", nullptr},
        {"7K2M9XQU", nullptr},
        {"7K2M:9XQ", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Starts from a valid code that no row expects, so a refused text that still changed the
        // output would be noticed.
        ConnectCode code = Code("ZZZZZZZZ");
        const bool ok = ParseConnectCode(c.Typed, code);
        EXPECT_EQ(ok, c.Read != nullptr) << '"' << c.Typed << '"';
        EXPECT_EQ(code.Text(), c.Read ? c.Read : "ZZZZZZZZ") << '"' << c.Typed << '"';
        if (ok) {
            EXPECT_TRUE(ValidConnectCode(code));
        }
    }
}

TEST(LobbyProtocol, PublicNamesAreShortPrintableUtf8) {
    // The length limit counts characters, not bytes: the row with two three-byte characters and
    // MaxPublicNameChars - 2 letters is exactly at the limit, though it is 4 bytes longer than the
    // plain row of the same length. The last rows cover control characters, broken UTF-8 and a
    // line separator, which is well encoded but would break the one-line list.
    const struct {
        std::string Name;
        bool Valid;
    } cases[] = {
        {"Kai's room", true},
        {"対戦しよう", true},
        {std::string(MaxPublicNameChars, 'a'), true},
        {std::string(MaxPublicNameChars + 1, 'a'), false},
        {"\xe5\xaf\xbe\xe6\x88\xa6" + std::string(MaxPublicNameChars - 2, 'a'), true},
        {"", false},
        {"tab\there", false},
        {"bell\x07", false},
        {"c1 \xc2\x85", false},
        {"cut \xe5\xaf", false},
        {"overlong \xc0\xaf", false},
        {"surrogate \xed\xa0\x80", false},
        {"line \xe2\x80\xa8 sep", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidPublicName(c.Name), c.Valid) << '"' << c.Name << '"';
}

}  // namespace
