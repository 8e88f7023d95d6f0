// Reads little-endian numbers from bytes that came from outside; once past the end it stays
// failed and reads zeros, so a decoder checks once at the end instead of at every field.
#pragma once

#include <cstddef>
#include <cstdint>

struct ByteReader {
    const uint8_t* Bytes;
    size_t Size;
    size_t At = 0;
    bool Failed = false;

    bool Has(size_t n) {
        if (Failed || Size - At < n) Failed = true;
        return !Failed;
    }
    uint64_t Take(int n) {
        if (!Has(static_cast<size_t>(n))) return 0;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(Bytes[At + i]) << (8 * i);
        At += static_cast<size_t>(n);
        return v;
    }
    uint8_t U8() { return static_cast<uint8_t>(Take(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2)); }
    uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
    uint64_t U64() { return Take(8); }
};
