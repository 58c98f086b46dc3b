// The vector kernels in SSE2: one row of eight words to a register.
#include "codecs/jpeg/kernels/vector_kernels.h"

#include <emmintrin.h>

namespace vorn::jpeg {
namespace {

__m128i LoadBytes(const void* from)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}

// The first four three-byte pixels, each at the start of a 32-bit lane.
__m128i WidenPixels(__m128i bytes)
{
    // The shifts by 3, 6 and 9 bytes bring pixels 1, 2 and 3 to the front. The fourth byte of a
    // lane is left over from the next pixel, so users must mask it, as LoadBgr does.
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(bytes, _mm_srli_si128(bytes, 3)),
                              _mm_unpacklo_epi32(_mm_srli_si128(bytes, 6), _mm_srli_si128(bytes, 9)));
}

// The reverse, for lanes whose fourth byte is zero.
__m128i NarrowPixels(__m128i lanes)
{
    const __m128i even = _mm_set1_epi64x(0xFFFFFFFF);
    // The odd lane moves down by one byte, onto the fourth byte of the even lane. That byte must
    // be zero, or the OR would spoil the pixel above it.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(lanes, even), _mm_srli_epi64(_mm_andnot_si128(even, lanes), 8));
    // Closes the gap between the two six-byte pairs. The twelve bytes end up together with four
    // zero bytes after them, which StoreBgr fills.
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

struct Words {
    static constexpr int kHalves = 1;

    static Words All(int value) { return {_mm_set1_epi16(static_cast<short>(value))}; }
    // With one row to a register the second pointer is not read, and Store likewise leaves its
    // second one alone.
    static Words Load(const void* first, const void*) { return LoadTogether(first); }
    static Words LoadTogether(const void* from) { return {LoadBytes(from)}; }
    void Store(void* first, void*) const { StoreTogether(first); }
    void StoreTogether(void* to) const { _mm_storeu_si128(static_cast<__m128i*>(to), v); }

    Words operator+(Words other) const { return {_mm_add_epi16(v, other.v)}; }
    Words operator-(Words other) const { return {_mm_sub_epi16(v, other.v)}; }
    Words operator^(Words other) const { return {_mm_xor_si128(v, other.v)}; }
    Words operator<<(int bits) const { return {_mm_slli_epi16(v, bits)}; }
    Words operator>>(int bits) const { return {_mm_srai_epi16(v, bits)}; }
    Words ShiftRightUnsigned(int bits) const { return {_mm_srli_epi16(v, bits)}; }
    Words Clamp(int low, int high) const { return {_mm_min_epi16(_mm_max_epi16(v, All(low).v), All(high).v)}; }

    Words TimesLow(Words other) const { return {_mm_mullo_epi16(v, other.v)}; }
    Words TimesHigh(Words other) const { return {_mm_mulhi_epi16(v, other.v)}; }
    Words TimesHighUnsigned(Words other) const { return {_mm_mulhi_epu16(v, other.v)}; }

    template <int kShift>
    Words TimesRounded(Words other) const
    {
        // SSE2 has no rounding multiply for words, so a shift of 15 takes the general route too.
        return RoundedProduct<kShift>(*this, other);
    }

    Words InterleaveLow(Words other) const { return {_mm_unpacklo_epi16(v, other.v)}; }
    Words InterleaveHigh(Words other) const { return {_mm_unpackhi_epi16(v, other.v)}; }
    Words EvenWordsTwice() const { return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0)}; }
    Words OddWordsTwice() const { return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xF5), 0xF5)}; }

    Words PairSums(Words next) const
    {
        // Multiplying by one and adding pairs gives exact 32-bit sums, and the pack then saturates
        // them, which matches the saturating add in the AVX2 kernels.
        return {_mm_packs_epi32(_mm_madd_epi16(v, All(1).v), _mm_madd_epi16(next.v, All(1).v))};
    }

    template <const Permutation& kOrder>
    [[gnu::always_inline]] static void Permute(Words (&rows)[kBlockSide])
    {
        // SSE2 has no byte shuffle with a free pattern, so the words go through memory. Every row
        // is stored before the first is rebuilt, since a new row can draw on any old one.
        std::int16_t source[kBlockSize];
        for (int row = 0; row < kBlockSide; ++row)
            rows[row].StoreTogether(source + row * kBlockSide);
#pragma GCC unroll 8
        for (int row = 0; row < kBlockSide; ++row) {
            const auto word = [&](int i) { return source[kOrder.from[row * kBlockSide + i]]; };
            rows[row] = {_mm_setr_epi16(word(0), word(1), word(2), word(3), word(4), word(5), word(6), word(7))};
        }
    }

    template <int kBytes>
    static Channels<Words> LoadBgr(const std::uint8_t* first, const std::uint8_t*)
    {
        __m128i left = LoadBytes(first);
        // Loads the last 16 bytes of the eight pixels, so nothing past them is read: from byte 8
        // of 24 or from byte 16 of 32.
        __m128i right = LoadBytes(first + kBlockSide * kBytes - sizeof(__m128i));
        if constexpr (kBytes == 3) {
            left = WidenPixels(left);
            // Pixel 4 starts at byte 12 of the row, which is byte 4 of this load.
            right = WidenPixels(_mm_srli_si128(right, 4));
        }
        const auto channel = [&](int shift) {
            const __m128i byte = _mm_set1_epi32(0xFF);
            // The mask leaves 0 to 255 in each lane, so the signed pack cannot saturate.
            return Words{_mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(left, shift), byte),
                                         _mm_and_si128(_mm_srli_epi32(right, shift), byte))};
        };
        return {channel(0), channel(8), channel(16)};
    }

    static void StoreBgr(const Channels<Words>& pixels, std::uint8_t* first, std::uint8_t*)
    {
        // Blue lands in the low byte and green in the high one. Without the clamps a negative blue
        // would borrow from green, and a large one would carry into it.
        const Words blueGreen = pixels.blue.Clamp(0, UINT8_MAX) + (pixels.green.Clamp(0, UINT8_MAX) << 8);
        const Words red = pixels.red.Clamp(0, UINT8_MAX);
        // Interleaving with red makes lanes of blue, green, red and zero; red's clamp keeps that
        // fourth byte zero, as NarrowPixels needs.
        const __m128i left = NarrowPixels(blueGreen.InterleaveLow(red).v);
        const __m128i right = NarrowPixels(blueGreen.InterleaveHigh(red).v);
        // The first store takes 12 bytes from the left and 4 from the right, the second the
        // remaining 8, so exactly 24 bytes are written.
        Words{_mm_or_si128(left, _mm_slli_si128(right, 12))}.StoreTogether(first);
        _mm_storeu_si64(first + sizeof(__m128i), _mm_srli_si128(right, 4));
    }

    __m128i v;
};

} // namespace

const LevelKernels kSse2Kernels = VectorColour<Words>::kKernels;

} // namespace vorn::jpeg
