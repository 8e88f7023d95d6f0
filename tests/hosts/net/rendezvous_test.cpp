// Joining by code: what --join and --lobby take, and the probes two players find a path with.
#include <gtest/gtest.h>

#include "hosts/net/online_options.h"
#include "hosts/net/rendezvous.h"

namespace {

// Each row runs through ParseJoinAddress on its own: Ok says whether it parses, and the remaining
// columns are compared only for rows that do. A code must leave Address empty and Port 0, so the
// two forms can't be mistaken for each other.
TEST(JoinTarget, ACodeHasNoColonAndAnAddressHasItsPort) {
    struct Case {
        const char* Name;
        const char* Text;
        bool Ok;
        bool ByCode;
        const char* Address;
        uint16_t Port;
    };
    // Ports are tried at both edges: 1 is taken, and 65536, one more than uint16_t holds, must be
    // refused instead of wrapping to 0.
    const Case cases[] = {
        {"address", "203.0.113.7:7777", true, false, "203.0.113.7", 7777},
        {"name", "friend.example.org:1", true, false, "friend.example.org", 1},
        {"code", "7K3M9Q2X", true, true, "", 0},
        {"code as typed", "7k3m-9q2x", true, true, "", 0},
        {"look-alikes read as digits", "OK3M9Q2L", true, true, "", 0},
        {"code too short", "7K3M9Q2", false, false, "", 0},
        {"code with U", "7K3M9Q2U", false, false, "", 0},
        {"port missing", "203.0.113.7:", false, false, "", 0},
        {"port too big", "203.0.113.7:65536", false, false, "", 0},
        {"no host", ":7777", false, false, "", 0},
    };
    for (const Case& c : cases) {
        // Fresh options and a fresh error for each row, so ByCode or a message left by one row
        // can't satisfy the next.
        OnlineOptions o;
        std::string error;
        EXPECT_EQ(ParseJoinAddress(c.Text, o, error), c.Ok) << c.Name << ": " << error;
        if (!c.Ok) {
            EXPECT_FALSE(error.empty()) << c.Name;
            continue;
        }
        EXPECT_EQ(o.ByCode, c.ByCode) << c.Name;
        EXPECT_EQ(o.Address, c.Address) << c.Name;
        EXPECT_EQ(o.Port, c.Port) << c.Name;
    }
    OnlineOptions byCode;
    std::string error;
    ASSERT_TRUE(ParseJoinAddress("7K3M9Q2X", byCode, error));
    EXPECT_EQ(byCode.Code.Text(), "7K3M9Q2X");
    // The code alone parses, but Lobby is not filled in yet, so this check has to fail. After
    // ParseLobbyTarget writes into the same options, the same call has to pass.
    EXPECT_FALSE(CheckLobbyWanted(byCode, error)) << "a code without a lobby";
    EXPECT_NE(error.find("lobby"), std::string::npos);
    ASSERT_TRUE(ParseLobbyTarget("203.0.113.1:7700", byCode.Lobby, error));
    EXPECT_TRUE(CheckLobbyWanted(byCode, error));
    EXPECT_EQ(byCode.Lobby.Host, "203.0.113.1");
    EXPECT_EQ(byCode.Lobby.Port, 7700);
}

TEST(Probes, DecodeOnlyWhatWasEncodedAndNothingElse) {
    // The eight bytes of the pairing all differ, so a byte lost or put in the wrong place shows up
    // in the comparison below.
    const ProbeMessage sent{ProbeKind::Answer, 0x0123456789abcdefull, ProbeHostPunching};
    const std::vector<uint8_t> bytes = EncodeProbe(sent);
    ASSERT_EQ(bytes.size(), ProbeBytes);
    ProbeMessage got;
    ASSERT_TRUE(DecodeProbe(bytes.data(), bytes.size(), got));
    EXPECT_EQ(got.Kind, sent.Kind);
    EXPECT_EQ(got.Pairing, sent.Pairing);
    EXPECT_EQ(got.Flags, sent.Flags);

    struct Case {
        const char* Name;
        size_t At;  // the byte changed; past the end: the size changes instead
        uint8_t Value;
        int Resize;
    };
    // Only one thing is wrong in each row, so a refusal can be put down to that check alone. The
    // encoded probe is the base, which the test has just seen decode.
    const Case damaged[] = {
        {"magic", 0, 'X', 0},
        {"kind none", 4, 0, 0},
        {"kind unknown", 4, 3, 0},
        {"unknown flag", 13, 2, 0},
        {"one byte short", ProbeBytes, 0, -1},
        {"one byte more", ProbeBytes, 0, 1},
    };
    for (const Case& c : damaged) {
        std::vector<uint8_t> b = bytes;
        // Resize is an int added to a size_t: -1 converts and wraps, giving size - 1. Growing
        // appends a zero byte, so the length is all that is wrong with it.
        if (c.Resize) b.resize(b.size() + c.Resize);
        else b[c.At] = c.Value;
        ProbeMessage out;
        EXPECT_FALSE(DecodeProbe(b.data(), b.size(), out)) << c.Name;
    }
}

}  // namespace
