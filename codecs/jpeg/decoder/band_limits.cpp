#include "codecs/jpeg/decoder/band_decoder.h"

namespace vorn::jpeg {
namespace {

// Steps from the limit rectangle just done to the next. False at the end of the image.
bool NextLimit(JpegState& state)
{
    const JpegBands& bands = state.bands;
    do {
        if (JpegNextBandSize(state) == BandStep::ImageDone)
            return false;
    } while (bands.limit.Contains(bands.band.left, bands.band.top));
    JpegResetBandCounters(state);
    return true;
}

// Whether no limit from the current one on holds pixels of the region. Limits within a tile run down the tile
// before the next tile of its row begins, so only below the region in its last column of tiles are they all past it.
bool PastRegion(const JpegState& state)
{
    const JpegBands& bands = state.bands;
    const Rect& region = state.region;
    return bands.limit.top >= region.bottom && (bands.tile.top >= region.bottom || bands.tile.right >= region.right);
}

} // namespace

Rect JpegVisibleWindow(const JpegState& state)
{
    return Intersection(state.bands.limit, state.region);
}

// Goes on to the first limit rectangle that holds pixels of the region, which is the one that the caller's rows are
// for next. False when none is left.
bool JpegSeekVisibleLimit(JpegState& state)
{
    while (JpegVisibleWindow(state).Empty()) {
        if (PastRegion(state) || !NextLimit(state))
            return false;
    }
    return true;
}

bool JpegAdvanceLimit(JpegState& state)
{
    return NextLimit(state) && JpegSeekVisibleLimit(state);
}

bool JpegRewindToVisibleLimit(JpegState& state)
{
    JpegRewindBands(state);
    return JpegSeekVisibleLimit(state);
}

} // namespace vorn::jpeg
