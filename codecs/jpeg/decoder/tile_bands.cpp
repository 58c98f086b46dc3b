#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/tile_decoder.h"

namespace vorn::jpeg {
namespace {

// One tile's part of the limit rectangle, in the tile's own coordinates. A tile is an image of its own in the stream:
// a stored one has all its scans read at its first part, and the tile's parts come from the store.
void JpegDecodeTilePart(JpegState& state, DestinationRows rows, bool first)
{
    DecoderWork& work = state.decoder.work;
    // A call that resumes after lost data goes on with the tile's decode where it stopped.
    if (first && work.cursor.lostStep == LostStep::None) {
        work.tileTruncated = work.tileTruncated || work.truncated;
        work.truncated = false;
        work.lostMcus.clear();
        JpegStartScan(state);
        work.stored = state.Has(kProgressive) || JpegLosslessRowsStored(state);
        work.stage = work.stored ? DecodeStage::Output : DecodeStage::Scans;
        if (work.stored) {
            JpegCreateBigBuffer(state);
            // Only the whole image is shown: a tile's scans are not those of the image.
            state.phase = Phase::Decoding;
        }
    }
    if (first && work.stored) {
        while (state.phase != Phase::FinalOutput)
            JpegDecodeStoredScans(state);
    }
    const Rect window = JpegVisibleWindow(state);
    if (window.Empty())
        return; // a frame smaller than its tile holds none of the region's pixels
    if (work.stored)
        JpegOutputFromStore(state, rows, window);
    else
        JpegDecodeBand(state, rows, window);
}

} // namespace

Rect JpegDecodeTiledBand(JpegState& state, DestinationRows rows)
{
    DecoderWork& work = state.decoder.work;
    if (work.stage == DecodeStage::Done || !JpegSeekVisibleLimit(state)) {
        work.stage = DecodeStage::Done;
        work.truncated = work.truncated || work.tileTruncated;
        return kNoProgress;
    }
    const Rect window = JpegVisibleWindow(state);
    Require(rows.size() >= std::size_t(window.Height()), kBadRegion);
    JpegDecodeTiledLimit(state, rows, JpegDecodeTilePart);
    if (!JpegAdvanceLimit(state)) {
        work.stage = DecodeStage::Done;
        work.truncated = work.truncated || work.tileTruncated;
    }
    return window;
}

} // namespace vorn::jpeg
