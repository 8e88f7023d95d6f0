/*
 * Turns a Packet into the bytes of one datagram and back. Both directions share one layout: two
 * magic bytes, a type byte, a 32-bit token, then a body chosen by the type. EncodePacket trusts
 * its caller to keep lists within the limits in the header, while DecodePacket enforces them on
 * whatever arrives. The two switches must read and write the same fields in the same order, so a
 * change to one needs the same change in the other.
 */
#include "online/packets.h"

#include "state/byte_reader.h"

#include <cstring>

namespace {

constexpr uint8_t Magic[2] = {'K', 'R'};

void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
// Low byte first whatever the machine's own order: 0x1234 goes out as 0x34, 0x12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

using Cursor = ByteReader;

// Relies on the enum running without gaps from Hello to Hashes; a type added after Hashes is
// refused until this upper bound moves.
bool KnownType(uint8_t t) { return t >= static_cast<uint8_t>(PacketType::Hello) && t <= static_cast<uint8_t>(PacketType::Hashes); }

}  // namespace

std::vector<uint8_t> EncodePacket(const Packet& p) {
    std::vector<uint8_t> out;
    out.reserve(64 + p.State.size());
    Put8(out, Magic[0]);
    Put8(out, Magic[1]);
    Put8(out, static_cast<uint8_t>(p.Type));
    Put32(out, p.Token);
    switch (p.Type) {
        case PacketType::Hello:
            Put16(out, p.Protocol);
            Put64(out, p.Fingerprint);
            break;
        case PacketType::Welcome:
            Put8(out, p.InputDelay);
            Put64(out, p.Seed);
            Put16(out, static_cast<uint16_t>(p.State.size()));
            for (uint8_t b : p.State) Put8(out, b);
            break;
        case PacketType::Refuse: Put8(out, p.Reason); break;
        case PacketType::Inputs:
            // Only the first wait travels: entry i belongs to wait FirstWait + i, so entries must
            // be consecutive.
            Put32(out, p.FirstWait);
            Put32(out, p.AckWait);
            Put32(out, p.HashWait);
            Put64(out, p.Hash);
            Put8(out, static_cast<uint8_t>(p.Entries.size()));
            for (const InputEntry& e : p.Entries) {
                Put8(out, static_cast<uint8_t>(e.Events.size()));
                for (const WireEvent& w : e.Events) {
                    Put8(out, w.Kind);
                    Put8(out, w.Code);
                    Put8(out, w.Button);
                }
            }
            break;
        case PacketType::Ping:
        case PacketType::Pong: Put32(out, p.Stamp); break;
        case PacketType::Delay: Put8(out, p.Delay); break;
        case PacketType::Bye:
            Put8(out, p.Reason);
            // Written for every reason, not just a desync, so the body is always five bytes;
            // LeaveSession leaves it 0.
            Put32(out, p.Stamp);
            break;
        case PacketType::Hashes:
            Put32(out, p.FirstWait);
            Put16(out, static_cast<uint16_t>(p.Hashes.size()));
            for (uint64_t h : p.Hashes) Put64(out, h);
            break;
    }
    return out;
}

DecodeResult DecodePacket(const uint8_t* bytes, size_t size, Packet& out) {
    if (size > MaxPacketBytes) return DecodeResult::Oversized;
    // The size test comes first because the magic and the type byte are read straight from the
    // buffer, without the cursor.
    if (size < 3 || std::memcmp(bytes, Magic, 2) != 0) return DecodeResult::Foreign;
    if (!KnownType(bytes[2])) return DecodeResult::Malformed;
    Cursor c{bytes, size, 3};
    // Decoding fills a local packet, so a refused datagram leaves `out` as it was.
    Packet p;
    p.Type = static_cast<PacketType>(bytes[2]);
    p.Token = c.U32();
    switch (p.Type) {
        case PacketType::Hello:
            p.Protocol = c.U16();
            p.Fingerprint = c.U64();
            break;
        case PacketType::Welcome: {
            p.InputDelay = c.U8();
            p.Seed = c.U64();
            const size_t n = c.U16();
            // The copy below bypasses the cursor, so the length must be proven here and the
            // position advanced by hand.
            if (n > MaxStateBytes || !c.Has(n)) return DecodeResult::Malformed;
            p.State.assign(bytes + c.At, bytes + c.At + n);
            c.At += n;
            break;
        }
        case PacketType::Refuse: p.Reason = c.U8(); break;
        case PacketType::Inputs: {
            p.FirstWait = c.U32();
            p.AckWait = c.U32();
            p.HashWait = c.U32();
            p.Hash = c.U64();
            const size_t entries = c.U8();
            if (entries > MaxEntriesPerPacket) return DecodeResult::Malformed;
            p.Entries.resize(entries);
            for (InputEntry& e : p.Entries) {
                const size_t events = c.U8();
                // An event takes three bytes, so a full entry of 32 needs 96 still unread before
                // the list is sized.
                if (events > MaxEventsPerEntry || !c.Has(events * 3)) return DecodeResult::Malformed;
                e.Events.resize(events);
                for (WireEvent& w : e.Events) {
                    w.Kind = c.U8();
                    w.Code = c.U8();
                    w.Button = c.U8();
                }
            }
            break;
        }
        case PacketType::Ping:
        case PacketType::Pong: p.Stamp = c.U32(); break;
        case PacketType::Delay: p.Delay = c.U8(); break;
        case PacketType::Bye:
            p.Reason = c.U8();
            p.Stamp = c.U32();
            break;
        case PacketType::Hashes: {
            p.FirstWait = c.U32();
            const size_t n = c.U16();
            if (n > MaxHashesPerPacket || !c.Has(n * 8)) return DecodeResult::Malformed;
            p.Hashes.resize(n);
            for (uint64_t& h : p.Hashes) h = c.U64();
            break;
        }
    }
    // Trailing bytes are as suspect as missing ones.
    if (c.Failed || c.At != size) return DecodeResult::Malformed;
    // Reached only if the body ended exactly at `size`: a Ping is 3 + 4 + 4 = 11 bytes, and one of
    // 12 is malformed.
    out = std::move(p);
    return DecodeResult::Ok;
}
