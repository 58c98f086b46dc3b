/*
 * Codes lossless rows as differences between neighbouring pixels. A row is unpacked to 16-bit
 * samples, turned into differences, and either stored in the big buffer for a later pass or passed
 * straight to JpegEncodeDifferenceRow, which counts or codes them. rowA and rowB carry the
 * prediction from one band to the next, so bands must come in order.
 */
#include "codecs/jpeg/encoder/lossless_encoder.h"

#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/core/lossless_rows.h"
#include "codecs/jpeg/encoder/entropy_segment.h"
#include "codecs/jpeg/encoder/magnitude.h"

namespace vorn::jpeg {
namespace {

// The first row of the tile, and of each restart interval, has no row above it.
bool StartsInterval(const JpegState& state)
{
    const int row = state.bands.band.top - state.bands.tile.top;
    // The interval is a whole number of rows: 1500 with a tile width of 500 starts one at rows 0,
    // 3 and 6.
    return row == 0 || (state.restartInterval != 0 && row % (state.restartInterval / state.tileWidth) == 0);
}

// The samples lie behind one pixel's room, where the prediction of the first pixel is put.
void JpegLosslessDiffRow(JpegState& state, std::span<std::uint16_t> samples, std::int16_t* __restrict differences)
{
    EncoderWork& work = state.encoder.work;
    const std::size_t components = state.componentCount;
    const bool startsRow = state.bands.band.left == state.bands.tile.left;
    if (startsRow && StartsInterval(state))
        work.rowB.fill(JpegPredictorReset(state));
    for (std::size_t c = 0; c < components; ++c) {
        // A row's first pixel is predicted from the one above it, and a band that continues a row
        // from the last pixel of the band before. Both stored values are read here before they are
        // replaced.
        samples[c] = static_cast<std::uint16_t>(startsRow ? work.rowB[c] : work.rowA[c]);
        work.rowA[c] = samples[samples.size() - components + c];
        if (startsRow)
            work.rowB[c] = samples[components + c];
    }
    // Subtracts the same component of the pixel to the left. The difference wraps at 16 bits: 0
    // after 65535 gives -65535, stored as 1.
    for (std::size_t i = components; i < samples.size(); ++i)
        differences[i - components] = static_cast<std::int16_t>(samples[i] - samples[i - components]);
}

template <int kComponents>
void PutDifferences(JpegState& state, const std::int16_t* differences, int count)
{
    std::array<const EncoderCodes*, kComponents> codes{};
    for (int c = 0; c < kComponents; ++c)
        codes[c] = &state.installed.dc.Encoder(c);

    JpegBitWriter& writer = state.encoder.work.bits;
    // Reserves four bytes a difference, as the loop puts bits without checking for room.
    JpegBitWriterRoom(writer, state.output, count * kComponents * sizeof(std::uint32_t));
    BitPacker bits = writer.packer;
    for (int x = 0; x < count; ++x) {
        for (const EncoderCodes* table : codes) {
            const Magnitude difference(*differences++);
            const HuffmanCode& code = (*table)[difference.category];
            bits.Put(code.code | difference.extraBits, code.length);
        }
    }
    writer.packer = bits;
}

} // namespace

void JpegLosslessEncodeRowFast(JpegState& state, const std::uint8_t* pixels, int codedWidth)
{
    EncoderWork& work = state.encoder.work;
    const Rect& band = state.bands.band;
    const int components = state.componentCount;
    // One extra pixel in front takes the prediction. Unpacking fills only the band's width, so
    // padding past the image keeps the reset value.
    work.losslessRow.assign((1 + codedWidth) * components, static_cast<std::uint16_t>(JpegPredictorReset(state)));
    JpegLosslessUnpackRow(state, &work.losslessRow[components], pixels, band.Width());
    if (state.bigBuffer) {
        JpegLosslessDiffRow(state, work.losslessRow, JpegMapCoefficients(state, band.left, band.top));
        return;
    }
    work.differences.resize(codedWidth * components);
    JpegLosslessDiffRow(state, work.losslessRow, work.differences.data());
    JpegEncodeDifferenceRow(state, work.differences.data(), codedWidth);
}

void JpegEncodeDifferenceRow(JpegState& state, const std::int16_t* differences, int count)
{
    EncoderWork& work = state.encoder.work;
    // Counts pixels here. As intervals are whole rows, the countdown reaches zero at the start of
    // a row.
    JpegRestartIfDue(state, count);
    if (work.countSymbols) {
        // The counting pass writes no codes, and the differences of all components go into one
        // histogram.
        for (const int difference : std::span(differences, count * state.componentCount))
            ++work.symbolStatistics.dc[0][Magnitude(difference).category];
    } else if (state.componentCount == 1) {
        PutDifferences<1>(state, differences, count);
    } else {
        // Any count other than one is coded as three, so componentCount must be 1 or 3.
        PutDifferences<3>(state, differences, count);
    }
}

} // namespace vorn::jpeg
