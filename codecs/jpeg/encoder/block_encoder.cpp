/*
 * Turns quantised blocks into Huffman codes, MCU by MCU. Each block is reduced to a 64-bit mask of
 * its nonzero coefficients, and the AC loop jumps from one set bit to the next. JpegEncodeMcus
 * settles restarts and output room before each MCU, so the block coder itself never checks for
 * space.
 */
#include "codecs/jpeg/encoder/block_encoder.h"

#include "codecs/jpeg/encoder/entropy_segment.h"
#include "codecs/jpeg/encoder/magnitude.h"

#include <emmintrin.h>

namespace vorn::jpeg {
namespace {

constexpr std::size_t kMaxBlockBytes = kBlockSize * sizeof(std::uint32_t);

// Bit k is set where coefficient k is not zero, so runs of zeros cost nothing to pass. Saturating 32-bit values to 16
// bits keeps each one zero or not as it was.
__m128i Words(const std::int16_t* block)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
}

__m128i Words(const std::int32_t* block)
{
    const auto* values = reinterpret_cast<const __m128i*>(block);
    return _mm_packs_epi32(_mm_loadu_si128(values), _mm_loadu_si128(values + 1));
}

template <class Coefficient>
std::uint64_t NonZeroMask(const Coefficient* block)
{
    constexpr int kWordsPerLoad = 8;
    std::uint64_t zeros = 0;
    for (int k = 0; k < kBlockSize; k += 2 * kWordsPerLoad) {
        // Packing to bytes saturates as well, so 256 becomes 127 and not 0. Each pass yields 16
        // mask bits, which are shifted to their place at k.
        const __m128i bytes = _mm_packs_epi16(Words(block + k), Words(block + k + kWordsPerLoad));
        zeros |= static_cast<std::uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) << k;
    }
    return ~zeros;
}

void Put(BitPacker& bits, const HuffmanCode& code, std::uint32_t extraBits = 0)
{
    // The table's codes leave their low bits free for the extra bits and their lengths include
    // them, so one call writes both.
    bits.Put(code.code | extraBits, code.length);
}

} // namespace

// Inlined into the MCU loop, which keeps the packer in registers.
template <class Coefficient>
[[gnu::always_inline]] inline void JpegEncodeBlock(BitPacker& bits, const Coefficient* block, int& predictor,
                                                   const EncoderCodes& dc, const EncoderCodes& ac)
{
    const Magnitude difference(block[0] - predictor);
    predictor = block[0];
    Put(bits, dc[difference.category], difference.extraBits);

    unsigned previous = 0;
    // Bit 0 is cleared because the DC is already coded; left & (left - 1) drops the lowest set
    // bit.
    for (std::uint64_t left = NonZeroMask(block) & ~std::uint64_t{1}; left != 0; left &= left - 1) {
        const auto k = static_cast<unsigned>(std::countr_zero(left));
        unsigned run = k - previous - 1;
        previous = k;
        // A symbol holds a run of at most 15. With 19 zeros before a value of 5, one kSixteenZeros
        // leaves a run of 3, and category 3 makes the symbol 0x33.
        for (; run > kMaxZeroRun; run -= kMaxZeroRun + 1)
            [[unlikely]] Put(bits, ac[kSixteenZeros]);
        const Magnitude value(block[k]);
        Put(bits, ac[run << 4 | value.category], value.extraBits);
    }
    // A block without AC values leaves previous at 0 and gets just this code. None follows a
    // nonzero last coefficient, since the block is then full.
    if (previous != kLastCoefficient)
        Put(bits, ac[kEndOfBlock]);
}

template void JpegEncodeBlock(BitPacker&, const std::int16_t*, int&, const EncoderCodes&, const EncoderCodes&);
template void JpegEncodeBlock(BitPacker&, const std::int32_t*, int&, const EncoderCodes&, const EncoderCodes&);

void JpegEncodeMcus(JpegState& state, const std::int16_t* blocks, int count)
{
    PerComponent<const EncoderCodes*> dc{};
    PerComponent<const EncoderCodes*> ac{};
    for (int c = 0; c < state.componentCount; ++c) {
        dc[c] = &state.installed.dc.Encoder(c);
        ac[c] = &state.installed.ac.Encoder(c);
    }

    JpegBitWriter& writer = state.encoder.work.bits;
    const int blocksPerMcu = state.blocksPerMcu;
    for (int mcu = 0; mcu < count; ++mcu) {
        // Both calls work on writer.packer, so they come before the local copy is taken, and the
        // copy is stored back before the next MCU.
        JpegRestartIfDue(state);
        JpegBitWriterRoom(writer, state.output, blocksPerMcu * kMaxBlockBytes);
        BitPacker bits = writer.packer;
        for (int block = 0; block < blocksPerMcu; ++block, blocks += kBlockSize) {
            const int c = state.blockComponent[block];
            JpegEncodeBlock16(bits, blocks, state.dcPredictor[c], *dc[c], *ac[c]);
        }
        writer.packer = bits;
    }
}

} // namespace vorn::jpeg
