#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/decoder.h"
#include "codecs/jpeg/decoder/marker_reader.h"
#include "codecs/jpeg/decoder/qzr_frame.h"
#include "codecs/jpeg/decoder/tile_decoder.h"

namespace vorn::jpeg {
namespace {

// A frame of one scan ends there; what follows its EOI is the next image's.
void SkipToEnd(JpegState& state)
{
    if (state.decoder.work.truncated)
        return;
    const std::uint64_t end = state.input.position;
    if (JpegReadMarkerCode(state.input) != kEoi)
        state.input.position = end;
}

// The output pass from the store has ended: after the last scan the image is done; after one that was shown the
// next call decodes the scans that follow.
void EndOutputPass(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    if (state.phase == Phase::FinalOutput) {
        SkipToEnd(state);
        work.stage = DecodeStage::Done;
        return;
    }
    work.stage = DecodeStage::Scans;
    JpegRewindToVisibleLimit(state);
}

// Delivers the next limit rectangle that holds pixels of the region, and gives its part of the region; empty when the
// image is done.
Rect JpegDecodePass(JpegState& state, DestinationRows rows)
{
    DecoderWork& work = state.decoder.work;
    if (JpegIsTiled(state))
        return JpegDecodeTiledBand(state, rows);
    if (work.stage == DecodeStage::Start) {
        JpegStartScan(state);
        work.stored = state.Has(kProgressive) || JpegLosslessRowsStored(state);
        if (work.stored)
            JpegCreateBigBuffer(state);
        work.stage = DecodeStage::Scans;
    }
    if (work.stored && work.stage == DecodeStage::Scans) {
        JpegDecodeStoredScans(state);
        if (!JpegRewindToVisibleLimit(state))
            EndOutputPass(state);
        return work.stage == DecodeStage::Done ? kNoProgress : JpegDecodePass(state, rows);
    }
    if (work.stage == DecodeStage::Done || !JpegSeekVisibleLimit(state)) {
        work.stage = DecodeStage::Done;
        return kNoProgress;
    }
    const Rect window = JpegVisibleWindow(state);
    Require(rows.size() >= std::size_t(window.Height()), kBadRegion);
    if (work.stage == DecodeStage::Output) {
        JpegOutputFromStore(state, rows, window);
        if (!JpegAdvanceLimit(state))
            EndOutputPass(state);
        return window;
    }
    JpegDecodeBand(state, rows, window);
    if (!JpegAdvanceLimit(state)) {
        SkipToEnd(state);
        work.stage = DecodeStage::Done;
    }
    return window;
}

} // namespace

// At the start of a scan: the restart intervals from the first, the bits and the predictors from scratch.
void JpegDecodeRestartSync(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    work.activeRestartInterval = state.restartInterval;
    work.cursor = {};
    work.lossless = {};
    JpegBitReaderFill(work.bits, state.input);
    JpegResetPredictors(state);
}

void JpegStartScan(JpegState& state)
{
    JpegInstallScanTables(state);
    JpegDecodeRestartSync(state);
}

// Decodes scans into the store until the image is to be shown: after a scan that the display policy names, or at the
// end of the frame.
void JpegDecodeStoredScans(JpegState& state)
{
    DecoderWork& work = state.decoder.work;
    for (;;) {
        const bool shown = work.showScan;
        if (state.Has(kLossless))
            JpegDecodeLosslessBand(state, {}, {}, true);
        else
            JpegDecodeProgressiveScan(state);
        const bool more = !work.truncated && (!state.Has(kLossless) || state.scan.scanCount < state.componentCount) &&
                          JpegProcessMarkers(state);
        if (!more) {
            state.phase = Phase::FinalOutput;
            break;
        }
        JpegStartScan(state);
        if (shown)
            break;
    }
    if (!state.Has(kLossless))
        JpegInstallOutputTables(state);
    work.stage = DecodeStage::Output;
}

void JpegDecodeBand(JpegState& state, DestinationRows rows, const Rect& window)
{
    if (state.Has(kLossless))
        JpegDecodeLosslessBand(state, rows, window, false);
    else if (JpegWantsWorkers(state))
        JpegDecodeThreadedBand(state, rows, window);
    else
        JpegDecodeSequentialBand(state, rows, window);
}

void JpegOutputFromStore(JpegState& state, DestinationRows rows, const Rect& window)
{
    if (state.Has(kLossless))
        JpegOutputStoredLines(state, rows, window);
    else
        JpegOutputFromCoefficients(state, rows, window);
}

void JpegSetFourComponentKind(JpegState& state)
{
    state.flags2 &= ~(kCmyk | kYcck);
    if (state.componentCount != 4)
        return;
    // Adobe's segment tells whether the inks went through the colour transform; without it they are plain.
    if (state.Has(kAdobeSegment))
        state.flags2 |= state.decoder.work.adobeTransform != 0 ? kYcck : kCmyk;
    else
        state.flags2 |= kCmyk;
}

namespace {

void ReadHeaders(JpegState& state)
{
    Require(state.phase == Phase::Idle, kAlreadyCoding);
    Require(state.input.readCallback != nullptr, kNoCallback);
    JpegInputRewind(state.input);
    state.decoder.work = {};
    if (state.dialect == kDialectJpeg || state.dialect == kDialectMaskedTiles)
        JpegReadHeaderMarkers(state);
    else if (state.dialect == kDialectQzr && (state.Has(kVideoStream) || state.Has(kExampleTables)))
        JpegReadRawHeader(state);
    else if (state.dialect == kDialectQzr)
        JpegReadQzrHeader(state);
    else
        Fail(kBadFormat);
    JpegSetFourComponentKind(state);
}

// Checks the region and lays the image out in limit rectangles, the first of them holding pixels of the region.
void SettleBands(JpegState& state)
{
    Rect& region = state.region;
    Require(region.left < state.width && region.top < state.height && region.left >= 0 && region.top >= 0, kBadRegion);
    Require(std::int64_t{region.left} * state.bitsPerPixel % 8 == 0, kBadRegion);
    region = Intersection(region, state.Image());
    Require(!region.Empty(), kBadRegion);
    JpegCheckGeometry(state);
    JpegSeekVisibleLimit(state);
}

} // namespace

int JpegReadHeaderOnly(JpegState& state)
{
    return Guarded([&] { ReadHeaders(state); });
}

int JpegDecodeBegin(JpegState& state)
{
    return Guarded([&] {
        ReadHeaders(state);
        // The matrix mode is one of YCbCr: R, G, B and the plain converters' streams are none.
        if (state.componentCount != 3 || state.Has(kPlainConverters) || state.Has(kStoredAsRgb))
            state.flags &= ~kMatrixColour;
        // A channel order that names a component the frame lacks falls back to the frame's own order.
        auto& order = state.decoder.channelOrder;
        if (order && std::ranges::any_of(*order, [&](int c) { return c < 0 || c >= state.componentCount; }))
            order = std::array{0, 1, 2};
        JpegSetupCodingMode(state, Direction::Decode);
        JpegPrepareTiles(state);
        SettleBands(state);
        state.phase = Phase::Decoding;
    });
}

int JpegDecodeSetHeight(JpegState& state, int height)
{
    return Guarded([&] {
        Require(state.phase == Phase::Decoding && state.decoder.work.stage == DecodeStage::Start, kAlreadyCoding);
        Require(height > 0 && height <= state.height, kBadImageSize);
        state.height = height;
        SettleBands(state);
    });
}

int JpegDecodeRows(JpegState& state, DestinationRows rows, JpegScanProgress& progress)
{
    progress = kNoProgress;
    if (state.phase != Phase::Decoding && state.phase != Phase::FinalOutput)
        return kOk;
    const int result = Guarded([&] { progress = JpegDecodePass(state, rows); });
    if (result == kLostSync && state.decoder.work.cursor.lostStep != LostStep::None) {
        // The data lost step with its restart markers. The phase stays: the next call resumes the same limit
        // rectangle at the marker where the data can be followed again, and paints what was lost before it.
        progress = JpegVisibleWindow(state);
        return kLostSync;
    }
    if (result != kOk) {
        state.phase = Phase::Idle;
        return result;
    }
    if (!progress.Empty())
        return kOk;
    state.phase = Phase::Idle;
    return state.decoder.work.truncated ? kLostSync : kOk;
}

int JpegDecodeImage(JpegState& state, DestinationRows image)
{
    const Rect region = state.region;
    bool lostStep = false;
    for (;;) {
        const Rect window = Intersection(state.bands.limit, region);
        const Rect part{window.left - region.left, window.top - region.top, window.right - region.left,
                        window.bottom - region.top};
        std::vector<std::uint8_t*> rows;
        if (!part.Empty())
            rows = JpegRowsOf(image, part, state.bitsPerPixel);
        JpegScanProgress progress;
        const int result = JpegDecodeRows(state, rows, progress);
        if (result == kLostSync && state.phase != Phase::Idle) {
            lostStep = true;
            continue; // the same rows again, for the rest of them
        }
        if (result != kOk || progress.Empty())
            return result == kOk && lostStep ? kLostSync : result;
    }
}

std::uint64_t JpegDecodedLength(const JpegState& state)
{
    return state.input.position;
}

} // namespace vorn::jpeg
