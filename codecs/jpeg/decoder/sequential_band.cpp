/*
 * Decodes baseline scans on the calling thread, one MCU at a time. JpegDecodeUnits walks the units
 * up to the current limit and calls back for each: a decoded MCU goes to the pixel sink at once,
 * since the next one reuses its buffer, and a lost one goes there by its grid position alone.
 */
#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/entropy_decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "codecs/jpeg/decoder/scan_units.h"

namespace vorn::jpeg {

bool JpegDecodeMcu(JpegState& state, std::int16_t* mcu)
{
    bool decoded = true;
    for (int block = 0; block < state.blocksPerMcu && decoded; ++block) {
        const int c = state.blockComponent[block];
        decoded = JpegDecodeBits(state, [&](BitUnpacker& bits) {
            JpegDecodeBlockBaseline(bits, mcu + block * kBlockSize, state.dcPredictor[c], state.installed.dc.Decoder(c),
                                    state.installed.ac.Decoder(c));
        });
    }
    return decoded;
}

void JpegDecodeSequentialBand(JpegState& state, DestinationRows rows, const Rect& window)
{
    const McuGrid grid(state);
    PixelSink sink(state, rows, window);
    std::vector<std::int16_t>& mcu = state.decoder.work.mcuBlocks;
    mcu.resize(JpegCoefficientsPerMcu(state));
    const auto decode = [&](int unit) {
        // Clears what the previous MCU left, including one that broke off midway.
        std::ranges::fill(mcu, 0);
        const bool decoded = JpegDecodeMcu(state, mcu.data());
        if (decoded)
            sink.Put(mcu.data(), unit % grid.columns, unit / grid.columns);
        return decoded;
    };
    JpegDecodeUnits(state, grid.Units(), grid.EndOf(state, state.bands.limit), decode,
                    [&](int unit) { sink.PutLost(unit % grid.columns, unit / grid.columns); });
}

} // namespace vorn::jpeg
