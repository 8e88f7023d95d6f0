// The session's datagrams: what is encoded decodes to the same, and nothing else gets through.
#include <gtest/gtest.h>

#include "online/packets.h"

namespace {

// Checks the packet encoder and decoder against each other: packets are built in memory, turned
// into bytes by EncodePacket and read back by DecodePacket, which must either restore them or
// reject the bytes with a reason. InputsPacket supplies the shared sample, whose three entries
// hold two, zero and one events, so an empty entry makes the trip too. The damage table edits that
// sample by byte offset, so a change to its layout moves those cases as well.
Packet InputsPacket() {
    Packet p;
    p.Type = PacketType::Inputs;
    p.Token = 0x1234abcd;
    p.FirstWait = 41;
    p.AckWait = 40;
    p.HashWait = 39;
    p.Hash = 0xfedcba9876543210ull;
    p.Entries = {{{{1, 90, 0}, {2, 67, 0}}}, {}, {{{6, 0, 6}}}};
    return p;
}

bool SamePacket(const Packet& a, const Packet& b) {
    return a.Type == b.Type && a.Token == b.Token && a.Protocol == b.Protocol && a.Fingerprint == b.Fingerprint &&
           a.InputDelay == b.InputDelay && a.Seed == b.Seed && a.State == b.State && a.Reason == b.Reason &&
           a.FirstWait == b.FirstWait && a.Entries == b.Entries && a.AckWait == b.AckWait &&
           a.HashWait == b.HashWait && a.Hash == b.Hash && a.Stamp == b.Stamp && a.Delay == b.Delay &&
           a.Hashes == b.Hashes;
}

TEST(Packets, EveryTypeDecodesToWhatWasEncoded) {
    std::vector<Packet> cases(9);
    cases[0].Type = PacketType::Hello;
    cases[0].Protocol = ProtocolVersion;
    cases[0].Fingerprint = 0x0102030405060708ull;
    cases[1].Type = PacketType::Welcome;
    cases[1].Token = 7;
    cases[1].InputDelay = 3;
    cases[1].Seed = 99;
    cases[1].State.assign(MaxStateBytes, 0xa5);
    cases[2].Type = PacketType::Refuse;
    cases[2].Reason = static_cast<uint8_t>(RefuseReason::Busy);
    cases[3] = InputsPacket();
    cases[4].Type = PacketType::Ping;
    cases[4].Stamp = 0xffffffffu;
    cases[5].Type = PacketType::Pong;
    cases[5].Stamp = 5;
    cases[6].Type = PacketType::Delay;
    cases[6].Delay = 6;
    cases[7].Type = PacketType::Bye;
    cases[7].Reason = static_cast<uint8_t>(ByeReason::Desync);
    cases[7].Stamp = 1234;
    cases[8].Type = PacketType::Hashes;
    cases[8].FirstWait = 700;
    cases[8].Hashes.assign(MaxHashesPerPacket, 0x8877665544332211ull);
    for (const Packet& p : cases) {
        std::vector<uint8_t> bytes = EncodePacket(p);
        ASSERT_LE(bytes.size(), MaxPacketBytes);
        Packet back;
        ASSERT_EQ(DecodePacket(bytes.data(), bytes.size(), back), DecodeResult::Ok) << "type " << int(p.Type);
        EXPECT_TRUE(SamePacket(p, back)) << "type " << int(p.Type);
    }
}

TEST(Packets, AFullPacketOfInputFitsTheLimit) {
    Packet p = InputsPacket();
    p.Entries.assign(MaxEntriesPerPacket, InputEntry{std::vector<WireEvent>(4, WireEvent{1, 90, 0})});
    std::vector<uint8_t> bytes = EncodePacket(p);
    EXPECT_LE(bytes.size(), MaxPacketBytes);
    Packet back;
    EXPECT_EQ(DecodePacket(bytes.data(), bytes.size(), back), DecodeResult::Ok);
}

TEST(Packets, DamagedPacketsAreDroppedWithTheirReason) {
    const std::vector<uint8_t> good = EncodePacket(InputsPacket());
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
        DecodeResult Expected;
    };
    // Edits a copy, so each case carries one fault. Offset 28, just after the entry count, is the
    // event count of the first entry.
    auto changed = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // The magic is right but the type byte stays 0, which in a shorter packet is Malformed.
    // Expecting Oversized therefore also fixes the order: size is judged before type.
    std::vector<uint8_t> huge(MaxPacketBytes + 1, 0);
    huge[0] = 'K';
    huge[1] = 'R';
    // Header 7 bytes, FirstWait, AckWait, HashWait 4 each, Hash 8: the entry count is at 27.
    const Case cases[] = {
        {"empty", {}, DecodeResult::Foreign},
        {"another program's magic", changed(0, 'X'), DecodeResult::Foreign},
        {"unknown type", changed(2, 200), DecodeResult::Malformed},
        {"type zero", changed(2, 0), DecodeResult::Malformed},
        {"one byte short", truncated, DecodeResult::Malformed},
        {"one byte too many", trailing, DecodeResult::Malformed},
        {"more entries than a packet may hold", changed(27, MaxEntriesPerPacket + 1), DecodeResult::Malformed},
        {"more entries than bytes", changed(27, 60), DecodeResult::Malformed},
        {"more events than an entry may hold", changed(28, MaxEventsPerEntry + 1), DecodeResult::Malformed},
        {"oversized", huge, DecodeResult::Oversized},
    };
    for (const Case& c : cases) {
        Packet out;
        // A marker that differs from the sample's token. The one-byte-too-many case has a readable
        // token, so a decoder that filled the output while still parsing would overwrite 77.
        out.Token = 77;
        EXPECT_EQ(DecodePacket(c.Bytes.data(), c.Bytes.size(), out), c.Expected) << c.What;
        EXPECT_EQ(out.Token, 77u) << c.What << ": a dropped packet leaves the output alone";
    }
}

TEST(Packets, ListsLongerThanAllowedAreRefused) {
    Packet state;
    state.Type = PacketType::Welcome;
    state.State.assign(MaxStateBytes + 1, 1);
    Packet hashes;
    hashes.Type = PacketType::Hashes;
    hashes.Hashes.assign(MaxHashesPerPacket + 1, 1);
    for (const Packet& p : {state, hashes}) {
        std::vector<uint8_t> bytes = EncodePacket(p);
        Packet out;
        EXPECT_EQ(DecodePacket(bytes.data(), bytes.size(), out), DecodeResult::Malformed) << "type " << int(p.Type);
    }
}

}  // namespace
