// The SSE2 intrinsics the pixel code blends with, in WebAssembly's 128-bit SIMD
// (wasm_simd128.h, -msimd128): the page's module runs the desktop's portable blends on the
// same lanes, and so computes the same bits.
#pragma once

#include <cstdint>
#include <wasm_simd128.h>

using __m128i = v128_t;

inline __m128i _mm_setzero_si128() { return wasm_i64x2_const(0, 0); }
inline __m128i _mm_set1_epi8(char v) { return wasm_i8x16_splat(v); }
inline __m128i _mm_set1_epi16(short v) { return wasm_i16x8_splat(v); }
inline __m128i _mm_set1_epi32(int v) { return wasm_i32x4_splat(v); }
// WebAssembly loads accept any address, so this and the aligned form below can share one
// instruction.
inline __m128i _mm_loadu_si128(const __m128i* p) { return wasm_v128_load(p); }
inline __m128i _mm_load_si128(const __m128i* p) { return wasm_v128_load(p); }
// Reads only 8 bytes and zeroes the upper half, so p needs no more than two readable 32-bit
// pixels.
inline __m128i _mm_loadl_epi64(const __m128i* p) { return wasm_v128_load64_zero(p); }
inline void _mm_storeu_si128(__m128i* p, __m128i v) { wasm_v128_store(p, v); }
inline __m128i _mm_and_si128(__m128i a, __m128i b) { return wasm_v128_and(a, b); }
inline __m128i _mm_or_si128(__m128i a, __m128i b) { return wasm_v128_or(a, b); }
// Equal bytes become 0xFF and the others 0, so the result serves directly as a mask for AND.
inline __m128i _mm_cmpeq_epi8(__m128i a, __m128i b) { return wasm_i8x16_eq(a, b); }
inline __m128i _mm_cmpeq_epi32(__m128i a, __m128i b) { return wasm_i32x4_eq(a, b); }
// Bit i is the top bit of byte i, so the result lies in 0..0xFFFF; a comparison that matched
// everywhere gives 0xFFFF.
inline int _mm_movemask_epi8(__m128i v) { return static_cast<int>(wasm_i8x16_bitmask(v)); }
inline __m128i _mm_add_epi16(__m128i a, __m128i b) { return wasm_i16x8_add(a, b); }
inline __m128i _mm_sub_epi16(__m128i a, __m128i b) { return wasm_i16x8_sub(a, b); }
// Keeps the low 16 bits, which are the same for signed and unsigned lanes: 255 * 255 stays 65025.
inline __m128i _mm_mullo_epi16(__m128i a, __m128i b) { return wasm_i16x8_mul(a, b); }
// The high halves of the 32-bit products.
inline __m128i _mm_mulhi_epu16(__m128i a, __m128i b) {
    const v128_t low = wasm_u32x4_extmul_low_u16x8(a, b), high = wasm_u32x4_extmul_high_u16x8(a, b);
    // Lanes are little-endian, so the odd ones hold the high halves; 8 and up pick from the second
    // operand. 0x8000 * 4 = 0x20000 gives 2.
    return wasm_i16x8_shuffle(low, high, 1, 3, 5, 7, 9, 11, 13, 15);
}
// Signed 16-bit lanes to bytes, saturated to 0..255.
inline __m128i _mm_packus_epi16(__m128i a, __m128i b) { return wasm_u8x16_narrow_i16x8(a, b); }
// Each byte of a lands in the low half of a 16-bit lane, so a zero b widens bytes 0..7 unsigned.
inline __m128i _mm_unpacklo_epi8(__m128i a, __m128i b) {
    return wasm_i8x16_shuffle(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline __m128i _mm_unpackhi_epi8(__m128i a, __m128i b) {
    return wasm_i8x16_shuffle(a, b, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}
inline __m128i _mm_unpacklo_epi16(__m128i a, __m128i b) { return wasm_i16x8_shuffle(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline __m128i _mm_unpackhi_epi16(__m128i a, __m128i b) { return wasm_i16x8_shuffle(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline __m128i _mm_unpacklo_epi32(__m128i a, __m128i b) { return wasm_i32x4_shuffle(a, b, 0, 4, 1, 5); }
inline __m128i _mm_unpackhi_epi32(__m128i a, __m128i b) { return wasm_i32x4_shuffle(a, b, 2, 6, 3, 7); }
