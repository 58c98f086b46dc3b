// Sixteen-bit lanes in SSE2 registers: eight samples of a row, or four in the low half.
#pragma once

#include "codecs/h264/kernels/vector_luma.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace vorn::h264 {

// The arithmetic shared by both lane counts, as static functions that the filter templates call
// through their lane type. Loading and storing are left to the derived types, since they depend on
// how many samples a row supplies.
struct Sse2Words {
    using Register = __m128i;

    static __m128i All(int value) { return _mm_set1_epi16(static_cast<short>(value)); }
    static __m128i Add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
    static __m128i Sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
    static __m128i ShiftLeft(__m128i a, int bits) { return _mm_slli_epi16(a, bits); }
    // Arithmetic, so the sign is kept and negative values round down.
    static __m128i ShiftRight(__m128i a, int bits) { return _mm_srai_epi16(a, bits); }
    // Keeps the low 16 bits of the product, so the caller must ensure that it fits.
    static __m128i Multiply(__m128i a, int factor) { return _mm_mullo_epi16(a, All(factor)); }
    // Rounds up and treats lanes as unsigned: 4 and 7 give 6.
    static __m128i Average(__m128i a, __m128i b) { return _mm_avg_epu16(a, b); }
    // The comparisons are signed, so negative sums end at 0 rather than at 255.
    static __m128i Clip255(__m128i a) { return _mm_min_epi16(_mm_max_epi16(a, _mm_setzero_si128()), All(255)); }
    static __m128i Zero() { return _mm_setzero_si128(); }
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epi16(a, b); }
    static __m128i Max(__m128i a, __m128i b) { return _mm_max_epi16(a, b); }
    // Yields a mask per lane, all ones where a is greater as a signed value.
    static __m128i Greater(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
    static __m128i Equal(__m128i a, __m128i b) { return _mm_cmpeq_epi16(a, b); }
    static __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
    // Inverts a, not b: keeps b in the lanes where the mask a is clear.
    static __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
    static __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }

    // (a - 5b + 20c + 20d - 5e + f + 512) >> 10 per lane, in 32 bits.
    static __m128i SixTapWide(__m128i a, __m128i b, __m128i c, __m128i d, __m128i e, __m128i f)
    {
        // Each constant holds the factors of two taps, matched by interleaving the two inputs; the
        // multiply-add then gives both products summed in 32 bits.
        const __m128i outer = _mm_set1_epi32(FactorPair(1, -5));
        const __m128i inner = _mm_set1_epi32(FactorPair(20, 20));
        const __m128i last = _mm_set1_epi32(FactorPair(-5, 1));
        const __m128i round = _mm_set1_epi32(512);
        auto half = [&](auto unpack) {
            const __m128i sum =
                _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(unpack(a, b), outer), _mm_madd_epi16(unpack(c, d), inner)),
                              _mm_madd_epi16(unpack(e, f), last));
            return _mm_srai_epi32(_mm_add_epi32(sum, round), 10);
        };
        // The low and high four lanes are filtered separately and packed back in their first
        // order, with saturation to 16 bits.
        return _mm_packs_epi32(half([](__m128i x, __m128i y) { return _mm_unpacklo_epi16(x, y); }),
                               half([](__m128i x, __m128i y) { return _mm_unpackhi_epi16(x, y); }));
    }
};

struct Sse2Eight : Sse2Words {
    static constexpr int kLanes = 8;
    static __m128i Load(const std::uint8_t* p)
    {
        // Reads exactly eight bytes and interleaves them with zeros, which widens without a sign.
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    }
    static void Store(std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

struct Sse2Four : Sse2Words {
    static constexpr int kLanes = 4;
    static __m128i Load(const std::uint8_t* p)
    {
        std::int32_t bytes;
        // Copies exactly four bytes, so nothing beyond the group is read and p needs no alignment;
        // the upper four lanes become zero.
        std::memcpy(&bytes, p, sizeof bytes);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
    }
    // Writes the low four lanes and leaves the memory after them unchanged.
    static void Store(std::int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
};

} // namespace vorn::h264
