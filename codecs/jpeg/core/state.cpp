/*
 * Creates, resets and tears down the state of a coding. A reset first tears down what the previous
 * coding left, then replaces the state with defaults and derives the requested pixel format,
 * channel bits and sampling factors from the sampling set.
 */
#include "codecs/jpeg/core/state.h"

namespace vorn::jpeg {
namespace {

std::optional<PixelFormat> DefaultPixelFormat(int samplingSet)
{
    switch (samplingSet) {
    case kSetGrey:
    case kSetLossless8:
        return kPixelGrey8;
    case kSetGeneral3:
    case kSetLosslessRgb:
        return kPixelThreeChannels;
    case kSetGeneral4:
    case kSetFour420:
    case kSetFour422:
        return kPixelFourChannels;
    case kSetLossless12:
        return kPixelGrey12;
    case kSetLossless16:
        return kPixelGrey16;
    default:
        return samplingSet >= kSetYcc422 && samplingSet < kSetGeneral3 ? std::optional(kPixelBgr) : std::nullopt;
    }
}

} // namespace

std::unique_ptr<JpegState> JpegStateAlloc()
{
    return std::unique_ptr<JpegState>(new (std::nothrow) JpegState);
}

void JpegStateReset(JpegState& state, int samplingSet)
{
    // The workers must end before the move below, which replaces the decoder member last, after
    // the tables and input that they may read.
    JpegStateTeardown(state);
    JpegState fresh;
    // Only simdLevel and the flags2 bits outside kRequestBits survive; flags starts again at zero.
    fresh.flags2 = (state.flags2 & ~kRequestBits) | kWasReset;
    fresh.simdLevel = state.simdLevel;
    state = std::move(fresh);

    const std::optional<PixelFormat> pixelFormat = DefaultPixelFormat(samplingSet);
    state.requestedSamplingSet = pixelFormat ? samplingSet : kSetYcc422;
    state.requestedPixelFormat = pixelFormat.value_or(kPixelBgr);
    state.channelBits = kColourModels[state.requestedPixelFormat].channelBits;

    const JpegSamplingRow& sampling = kSamplingRows[state.requestedSamplingSet];
    state.componentCount = sampling.componentCount;
    state.hSamp = sampling.h;
    state.vSamp = sampling.v;
}

void JpegStateResetDefault(JpegState& state)
{
    JpegStateReset(state, kSetGrey);
}

void JpegStateTeardown(JpegState& state)
{
    // Comes first, so that no worker still runs when the work areas and tables go.
    state.decoder.workerPool.reset();
    state.decoder.regionTracker.reset();
    state.decoder.work = {};
    state.encoder.work = {};
    state.installed = {};
    state.bigBuffer.reset();
    state.tiles = {};
    state.phase = Phase::Idle;
}

void JpegAllocTileTables(JpegState& state, int count)
{
    state.tiles.tileOffsets.assign(count, 0);
    state.tiles.tileLengths.assign(count, 0);
}

} // namespace vorn::jpeg
