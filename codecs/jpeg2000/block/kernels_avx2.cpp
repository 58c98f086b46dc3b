// The kernels for AVX2. A vector holds half a cell, a byte to a sample, so that a column is one 32-bit element.
#include "codecs/jpeg2000/block/kernels.h"
#include "codecs/jpeg2000/block/mq_encode.h"

#include <immintrin.h>

namespace vorn::j2k {
namespace {

constexpr int kHalfWidth = kCellWidth / 2;
constexpr int kHalfSamples = kHalfWidth * kStripeHeight;

// Eight bits of every sample of half a cell, from bit `top` downwards.
__m256i GatherBytes(const std::uint32_t* words, std::ptrdiff_t stride, int top)
{
    // The shift brings bit `top` of each word to bit 31, so the top byte holds that plane and the
    // seven below it. If `top` is less than 7, zeros fill the rest.
    const __m256i shift = _mm256_set1_epi32(31 - top);
    const __m256i topByte = _mm256_set1_epi32(static_cast<int>(0xFF000000));
    __m256i columns = _mm256_setzero_si256();
    for (int y = 0; y < kStripeHeight; ++y) {
        const __m256i row = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + y * stride));
        // Each round moves the earlier rows down a byte, so after four rounds row 0 is in the
        // lowest byte of its column and row 3 in the highest. That is the coding order that the
        // masks need.
        columns = _mm256_srli_epi32(columns, 8) | (_mm256_sllv_epi32(row, shift) & topByte);
    }
    return columns;
}

CellMask TopBits(__m256i bytes)
{
    // The cast comes before the widening to 64 bits. Without it, a set bit 31 would be extended
    // through the upper half, where the other half cell is merged in.
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}

void Slice(J2KSampleWords stripe, int cells, int top, int planes, CellMask* masks, std::ptrdiff_t planeStride)
{
    for (int cell = 0; cell < cells; ++cell) {
        __m256i left = GatherBytes(stripe.first + cell * kCellWidth, stripe.stride, top);
        __m256i right = GatherBytes(stripe.first + cell * kCellWidth + kHalfWidth, stripe.stride, top);
        for (int plane = 0; plane < planes; ++plane) {
            masks[plane * planeStride + cell] = TopBits(left) | TopBits(right) << kHalfSamples;
            // AVX2 has no shift for bytes, but adding a byte to itself moves the next plane into
            // its top bit. A byte holds eight planes, which is why one call can take no more than
            // kMaxPlanesPerSlice.
            left = _mm256_add_epi8(left, left);
            right = _mm256_add_epi8(right, right);
        }
    }
}

// The symbol of every sample of half a cell.
template <int kDigits>
__m256i Symbols(const CellMask (&digits)[kDigits], int half, J2KContext group)
{
    constexpr long long kEachByte = 0x0101010101010101;
    // The shuffle repeats one mask byte for each eight samples: bytes 0 to 3 for the first half
    // cell, 4 to 7 for the second. It cannot cross 128-bit lanes, so the whole mask is put in both
    // lanes.
    const __m256i byteOfSample =
        _mm256_add_epi8(_mm256_setr_epi64x(0, kEachByte, 2 * kEachByte, 3 * kEachByte), _mm256_set1_epi8(4 * half));
    const __m256i bitOfSample = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
    __m256i symbols = _mm256_setzero_si256();
    // The digits are gathered from the highest down: double, then add one if the digit is set, by
    // subtracting minus one. Digits 1, 0, 1, lowest first, give 1, then 2, then 5.
    for (int digit = kDigits - 1; digit >= 0; --digit) {
        const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi64x(digits[digit]), byteOfSample);
        const __m256i minusOneIfSet = _mm256_cmpeq_epi8(spread & bitOfSample, bitOfSample);
        symbols = _mm256_sub_epi8(_mm256_add_epi8(symbols, symbols), minusOneIfSet);
    }
    return _mm256_add_epi8(symbols, _mm256_set1_epi8(2 * group));
}

// For each 8-bit key, a shuffle that picks symbols out of a vector in coding order.
struct Selections {
    alignas(16) std::uint8_t shuffle[256][16];
    std::uint8_t count[256];

    // Picks are appended, so they must be made in coding order. Entries past count[key] stay zero
    // and only select bytes that a later write replaces or that lie beyond the list's end.
    constexpr void Pick(int key, int byte) { shuffle[key][count[key]++] = static_cast<std::uint8_t>(byte); }

    std::uint8_t* Append(__m128i candidates, std::uint8_t key, std::uint8_t* symbols) const
    {
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(shuffle[key]));
        // All 16 bytes are stored, however few are valid, and the next call starts at the first
        // invalid one. The list therefore needs kSymbolSlack bytes of room behind it.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(symbols), _mm_shuffle_epi8(candidates, order));
        return symbols + count[key];
    }
};

// The candidates of a column: the symbols of its four bits and of its four signs, then the symbols of the run mode.
enum Candidate {
    kBits = 0,
    kSigns = 4,
    kZeroRun = 8,
    kInterruptedRun,
    kUniform,
};

// A column's key has its coded bits in the low four bits and its signs in the high four. Four signs without a coded
// bit cannot occur, and stand for a run of zeros.
constexpr int kZeroRunKey = 0xF0;

constexpr Selections SelectFromColumn()
{
    Selections table{};
    table.Pick(kZeroRunKey, kZeroRun);
    for (int key = 0; key < 256; ++key) {
        // The key for a run of zeros is left out here, since its four signs would otherwise be
        // taken for interrupted runs and add to the pick made above.
        for (int row = 0; row < kStripeHeight && key != kZeroRunKey; ++row) {
            const bool sign = key >> (kStripeHeight + row) & 1;
            // Take key 0xC8: signs in rows 2 and 3, a coded bit in row 3 only. Row 2 interrupts
            // the run and picks bytes 9, 11, 10 and its sign 6; row 3 then picks its bit 3 and its
            // sign 7.
            if (key >> row & 1) {
                table.Pick(key, kBits + row);
            } else if (sign) {
                table.Pick(key, kInterruptedRun);
                table.Pick(key, kUniform + row / 2);
                table.Pick(key, kUniform + row % 2);
            }
            if (sign)
                table.Pick(key, kSigns + row);
        }
    }
    return table;
}

constexpr Selections SelectFromEight()
{
    Selections table{};
    for (int key = 0; key < 256; ++key) {
        for (int sample = 0; sample < 8; ++sample) {
            if (key >> sample & 1)
                table.Pick(key, sample);
        }
    }
    return table;
}

constexpr Selections kFromColumn = SelectFromColumn();
constexpr Selections kFromEight = SelectFromEight();

std::uint32_t HalfOf(CellMask mask, int half)
{
    return static_cast<std::uint32_t>(mask >> half * kHalfSamples);
}

std::uint8_t* ListSignificanceHalf(const J2KSignificanceCell& cell, int half, std::uint8_t* symbols)
{
    // The four bytes are 18, 19, 36 and 37, in the order of kZeroRun, kInterruptedRun and the two
    // from kUniform. Unpacking puts them at bytes 8 to 11 of a column's candidates.
    const __m128i runMode = _mm_set1_epi32(2 * kRunContext | (2 * kRunContext + 1) << 8 | 2 * kUniformContext << 16 |
                                           (2 * kUniformContext + 1) << 24);
    const std::uint32_t coded = HalfOf(cell.coded, half);
    // Merging the runs of zeros into the signs gives their columns the key 0xF0, which the
    // selection table reserves for them.
    const std::uint32_t signs = HalfOf(cell.signs | cell.zeroRuns, half);
    // With no coded bit and no true sign, only runs of zeros can be left. Each has four bits in
    // the mask, so 12 bits make three symbols, and an empty half adds nothing.
    if (coded == 0 && HalfOf(cell.signs, half) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(symbols), _mm_set1_epi8(2 * kRunContext));
        return symbols + _mm_popcnt_u32(signs) / kStripeHeight;
    }

    constexpr std::uint32_t kLowColumns = 0x0F0F0F0F;
    // A byte of the masks covers two columns, four bits each. The even column's key takes its
    // coded bits as they are and its signs moved up; the odd column's takes its coded bits moved
    // down and its signs as they are.
    const std::uint32_t evenKeys = (coded & kLowColumns) | (signs & kLowColumns) << 4;
    const std::uint32_t oddKeys = (coded & ~kLowColumns) >> 4 | (signs & ~kLowColumns);
    const __m256i bitSymbols = Symbols(cell.bitSymbol, half, kZeroContexts);
    const __m256i signSymbols = Symbols(cell.signSymbol, half, kSignContexts);
    // Unpacking sets each column's four bit symbols beside its four sign symbols, but works within
    // lanes: `low` holds columns 0, 1, 4 and 5, `high` 2, 3, 6 and 7. The order of `pairs`
    // restores coding order.
    const __m256i low = _mm256_unpacklo_epi32(bitSymbols, signSymbols);
    const __m256i high = _mm256_unpackhi_epi32(bitSymbols, signSymbols);
    const __m128i pairs[] = {_mm256_castsi256_si128(low), _mm256_castsi256_si128(high),
                             _mm256_extracti128_si256(low, 1), _mm256_extracti128_si256(high, 1)};
    for (int pair = 0; pair < 4; ++pair) {
        // The key parameter is a byte, so the shifted word is cut down to the keys of this pair.
        // The even column has to be appended before the odd one.
        symbols = kFromColumn.Append(_mm_unpacklo_epi64(pairs[pair], runMode), evenKeys >> 8 * pair, symbols);
        symbols = kFromColumn.Append(_mm_unpackhi_epi64(pairs[pair], runMode), oddKeys >> 8 * pair, symbols);
    }
    return symbols;
}

std::uint8_t* ListSignificance(const J2KSignificanceCell* cells, int count, std::uint8_t* symbols)
{
    for (const J2KSignificanceCell* cell = cells; cell != cells + count; ++cell) {
        for (int half = 0; half < 2; ++half)
            symbols = ListSignificanceHalf(*cell, half, symbols);
    }
    return symbols;
}

std::uint8_t* ListRefinement(const J2KRefinementCell* cells, int count, std::uint8_t* symbols)
{
    for (const J2KRefinementCell* cell = cells; cell != cells + count; ++cell) {
        for (int half = 0; half < 2; ++half) {
            const std::uint32_t coded = HalfOf(cell->coded, half);
            const __m256i all = Symbols(cell->symbol, half, kRefinementContexts);
            const __m128i low = _mm256_castsi256_si128(all);
            const __m128i high = _mm256_extracti128_si256(all, 1);
            // Eight samples go at a time, since a key has eight bits. The byte parameter drops the
            // higher bits of `coded`, and the vector is shifted by eight bytes to bring the
            // matching symbols to the front.
            symbols = kFromEight.Append(low, coded, symbols);
            symbols = kFromEight.Append(_mm_srli_si128(low, 8), coded >> 8, symbols);
            symbols = kFromEight.Append(high, coded >> 16, symbols);
            symbols = kFromEight.Append(_mm_srli_si128(high, 8), coded >> 24, symbols);
        }
    }
    return symbols;
}

} // namespace

const J2KBlockKernels kAvx2Kernels{Slice, ListSignificance, ListRefinement, J2KMq_Encode};

} // namespace vorn::j2k
