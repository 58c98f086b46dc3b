// The vector kernels in AVX2: two rows of eight words to a register.
#include "codecs/jpeg/kernels/vector_kernels.h"

#include <immintrin.h>

#include <utility>

namespace vorn::jpeg {
namespace {

// AVX2 shuffles bytes within each 16-byte half, so an index in a pattern cannot reach into the
// other half.
constexpr int kHalfBytes = 16;
// A negative index makes the shuffle write zero, which lets partial results be joined with OR.
constexpr int kNoByte = -1;

// The pattern of a byte shuffle, the same in both halves.
struct Shuffle {
    // Take uses an aligned load, which faults without this alignment.
    alignas(32) std::int8_t from[2 * kHalfBytes];
    // False when no byte comes from this register; Take then gives zero without shuffling.
    bool takesAny;
};

// `sourceOf` tells which byte of a longer record each byte comes from; the shuffled register holds it from `start` on.
template <class SourceOf>
constexpr Shuffle MakeShuffle(int start, SourceOf sourceOf)
{
    Shuffle shuffle{};
    for (int i = 0; i < 2 * kHalfBytes; ++i) {
        // With start = 16, source byte 18 is index 2, while byte 5 gives -11 and is left to the
        // shuffle of another register. A kNoByte from sourceOf also stays negative here, as start
        // is not negative.
        const int byte = sourceOf(i % kHalfBytes) - start;
        const bool held = byte >= 0 && byte < kHalfBytes;
        shuffle.from[i] = static_cast<std::int8_t>(held ? byte : kNoByte);
        shuffle.takesAny |= held;
    }
    return shuffle;
}

template <const Permutation& kOrder, int kTo, int kFrom>
constexpr Shuffle kRowShuffle = MakeShuffle(kFrom* kHalfBytes, [](int byte) {
    // Both bytes of a word move together: source word 10 is bytes 20 and 21, which are bytes 4 and
    // 5 of row 1.
    return 2 * kOrder.from[kTo * kBlockSide + byte / 2] + byte % 2;
});

// One channel of eight pixels, as words.
template <int kBytes, int kChannel, int kStart>
constexpr Shuffle kChannelShuffle = MakeShuffle(kStart, [](int byte) {
    // The odd bytes are zero, which widens the channel to unsigned words. For three-byte pixels,
    // channel 1 of pixel 2 is byte 2 * 3 + 1 = 7.
    return byte % 2 ? kNoByte : byte / 2 * kBytes + kChannel;
});

// Sixteen bytes of eight pixels, from byte kFirst on, out of their planes: blue, green and red, eight bytes each.
template <int kFirst, int kStart>
constexpr Shuffle kPixelShuffle = MakeShuffle(kStart, [](int byte) {
    // Output byte 7 has 7 % 3 = 1 and 7 / 3 = 2, so it comes from byte 1 * 8 + 2 = 10, the green
    // of pixel 2.
    return (kFirst + byte) % 3 * kBlockSide + (kFirst + byte) / 3;
});

template <const Shuffle& kShuffle>
[[gnu::always_inline]] inline __m256i Take(__m256i bytes)
{
    if constexpr (kShuffle.takesAny)
        return _mm256_shuffle_epi8(bytes, _mm256_load_si256(reinterpret_cast<const __m256i*>(kShuffle.from)));
    else
        return _mm256_setzero_si256();
}

// The unnamed namespace makes this a different type from the Words of the SSE2 kernels, so
// templates built on the two stay apart.
struct Words {
    static constexpr int kHalves = 2;

    static Words All(int value) { return {_mm256_set1_epi16(static_cast<short>(value))}; }
    static Words LoadTogether(const void* from) { return {_mm256_loadu_si256(static_cast<const __m256i*>(from))}; }
    void StoreTogether(void* to) const { _mm256_storeu_si256(static_cast<__m256i*>(to), v); }

    static Words Load(const void* first, const void* second)
    {
        // The intrinsic takes the address of the high half first, so the arguments are swapped to
        // put `first` in the low half. Store does the same.
        return {_mm256_loadu2_m128i(static_cast<const __m128i*>(second), static_cast<const __m128i*>(first))};
    }

    void Store(void* first, void* second) const
    {
        _mm256_storeu2_m128i(static_cast<__m128i*>(second), static_cast<__m128i*>(first), v);
    }

    Words operator+(Words other) const { return {_mm256_add_epi16(v, other.v)}; }
    Words operator-(Words other) const { return {_mm256_sub_epi16(v, other.v)}; }
    Words operator^(Words other) const { return {_mm256_xor_si256(v, other.v)}; }
    Words operator<<(int bits) const { return {_mm256_slli_epi16(v, bits)}; }
    Words operator>>(int bits) const { return {_mm256_srai_epi16(v, bits)}; }
    Words ShiftRightUnsigned(int bits) const { return {_mm256_srli_epi16(v, bits)}; }
    Words Clamp(int low, int high) const { return {_mm256_min_epi16(_mm256_max_epi16(v, All(low).v), All(high).v)}; }

    Words TimesLow(Words other) const { return {_mm256_mullo_epi16(v, other.v)}; }
    Words TimesHigh(Words other) const { return {_mm256_mulhi_epi16(v, other.v)}; }
    Words TimesHighUnsigned(Words other) const { return {_mm256_mulhi_epu16(v, other.v)}; }

    template <int kShift>
    Words TimesRounded(Words other) const
    {
        // This instruction computes (a * b + (1 << 14)) >> 15 in one step. Its one overflow is
        // -32768 times -32768, which wraps to -32768.
        if constexpr (kShift == 15)
            return {_mm256_mulhrs_epi16(v, other.v)};
        else
            return RoundedProduct<kShift>(*this, other);
    }

    // Works inside each half, so the rows of two blocks do not mix.
    Words InterleaveLow(Words other) const { return {_mm256_unpacklo_epi16(v, other.v)}; }
    Words InterleaveHigh(Words other) const { return {_mm256_unpackhi_epi16(v, other.v)}; }
    // The selector 0xA0 picks words 0, 0, 2, 2 of each group of four; 0xF5 below picks 1, 1, 3, 3.
    Words EvenWordsTwice() const { return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xA0), 0xA0)}; }
    Words OddWordsTwice() const { return {_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xF5), 0xF5)}; }
    // The sums saturate: 30000 + 10000 gives 32767. Within each half, the four sums of this
    // register come before those of `next`.
    Words PairSums(Words next) const { return {_mm256_hadds_epi16(v, next.v)}; }

    template <const Permutation& kOrder, int kTo, int... kRows>
    [[gnu::always_inline]] static Words Gather(const Words (&rows)[kBlockSide])
    {
        // Each source row gives the words it holds and zeros elsewhere, so the OR puts the new row
        // together. Rows that give nothing cost no shuffle.
        return {(Take<kRowShuffle<kOrder, kTo, kRows>>(rows[kRows].v) | ...)};
    }

    template <const Permutation& kOrder, int... kRows>
    [[gnu::always_inline]] static void PermuteRows(Words (&rows)[kBlockSide], std::integer_sequence<int, kRows...>)
    {
        // The copy is needed because rows are overwritten one by one while later ones still draw
        // on the old values.
        const Words source[] = {rows[kRows]...};
        ((rows[kRows] = Gather<kOrder, kRows, kRows...>(source)), ...);
    }

    template <const Permutation& kOrder>
    [[gnu::always_inline]] static void Permute(Words (&rows)[kBlockSide])
    {
        PermuteRows<kOrder>(rows, std::make_integer_sequence<int, kBlockSide>{});
    }

    template <int kBytes, int kChannel>
    static Words Channel(Words head, Words tail)
    {
        // Three-byte pixels have bytes 8 to 15 in both registers. A byte taken from both is the
        // same value twice, so the OR leaves it unchanged.
        return {Take<kChannelShuffle<kBytes, kChannel, 0>>(head.v) |
                Take<kChannelShuffle<kBytes, kChannel, kBlockSide * kBytes - kHalfBytes>>(tail.v)};
    }

    template <int kBytes>
    [[gnu::always_inline]] static Channels<Words> LoadBgr(const std::uint8_t* first, const std::uint8_t* second)
    {
        // The second load ends exactly at the row's last byte: it starts at 24 - 16 = 8 for
        // three-byte pixels and at 32 - 16 = 16 for four-byte ones.
        constexpr int kTail = kBlockSide * kBytes - kHalfBytes;
        const Words head = Load(first, second);
        const Words tail = Load(first + kTail, second + kTail);
        return {Channel<kBytes, 0>(head, tail), Channel<kBytes, 1>(head, tail), Channel<kBytes, 2>(head, tail)};
    }

    // Two stores that overlap write the 24 bytes of each row.
    [[gnu::always_inline]] static void StoreBgr(const Channels<Words>& pixels, std::uint8_t* first,
                                                std::uint8_t* second)
    {
        constexpr int kTail = kBlockSide * 3 - kHalfBytes;
        // Packing saturates to 0 to 255, so the colours need no clamp beforehand. Each half now
        // has blue in bytes 0 to 7 and green in 8 to 15, the layout that kPixelShuffle counts on.
        const __m256i blueGreen = _mm256_packus_epi16(pixels.blue.v, pixels.green.v);
        const __m256i red = _mm256_packus_epi16(pixels.red.v, pixels.red.v);
        const Words head{Take<kPixelShuffle<0, 0>>(blueGreen) | Take<kPixelShuffle<0, kHalfBytes>>(red)};
        const Words tail{Take<kPixelShuffle<kTail, 0>>(blueGreen) | Take<kPixelShuffle<kTail, kHalfBytes>>(red)};
        head.Store(first, second);
        tail.Store(first + kTail, second + kTail);
    }

    __m256i v;
};

} // namespace

// These kernels execute AVX2 instructions, so the table may be used only on a processor that has
// them.
const LevelKernels kAvx2Kernels = VectorColour<Words>::kKernels;

} // namespace vorn::jpeg
