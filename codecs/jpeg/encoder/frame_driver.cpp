/*
 * Drives an encode from the caller's rows to the finished stream. JpegEncodeBegin settles mode,
 * tables, restart interval and number of passes; each JpegEncodeRows then codes the bands inside
 * the current limit and returns the next rectangle to supply. In one pass the headers go out first
 * and bands are coded as they arrive. In two passes bands only fill the big buffer, and
 * FinishImage writes headers and scans from it. The phase in the state keeps the calls in order.
 */
#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/encoder/entropy_segment.h"
#include "codecs/jpeg/encoder/lossless_encoder.h"
#include "codecs/jpeg/encoder/marker_writer.h"
#include "codecs/jpeg/encoder/mcu_pipeline.h"
#include "codecs/jpeg/encoder/qzr_writer.h"
#include "codecs/jpeg/encoder/scan_script.h"
#include "codecs/jpeg/encoder/stored_scans.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/tables/builtin_tables.h"

namespace vorn::jpeg {
namespace {

constexpr std::uint32_t kMaxQuantByte = 255;

// Raw and bare QZR streams have no segments: their decoder derives the tables from the quality.
bool WritesSegments(const JpegState& state)
{
    return state.dialect != kDialectQzr || !(state.Has(kVideoStream) || state.Has(kExampleTables));
}

// Holds its meaning only once ChoosePasses has run, since that is where the buffer is created.
bool IsTwoPass(const JpegState& state)
{
    return state.bigBuffer != nullptr;
}

// Tables made for the image are of no use in a stream that cannot carry them.
void ChoosePasses(JpegState& state)
{
    // Lossless coding has no progressive form here, so the flag goes before the script is
    // selected.
    if (state.Has(kLossless))
        state.flags &= ~kProgressive;
    const std::vector<Scan> script = JpegSelectScanScript(state);
    state.scan = script.front();
    if (!state.Has(kProgressive) && !state.Has(kOptimiseTables))
        return;
    if (!WritesSegments(state) || state.Has(kNoHuffmanTables)) {
        // A single scan can still be coded in one pass with the tables already installed. Several
        // scans cannot, and the request is refused.
        Require(script.size() == 1, kBadFormat);
        return;
    }
    // The buffer path serves an image of one tile only.
    Require(JpegTileCount(state) == 1, kBadTileSize);
    JpegCreateBigBuffer(state);
}

QuantTable ScaledQuantTable(const JpegState& state, const QuantTable& base)
{
    QuantTable table = JpegScaleQuantTable(base, state.quality);
    // The quantiser must divide by what the 8-bit entries of the DQT segment say.
    if (WritesSegments(state))
        std::ranges::replace_if(
            table, [](std::uint32_t step) { return step > kMaxQuantByte; }, kMaxQuantByte);
    return table;
}

// The state's own tables stay as the caller set them, so a second field scales them afresh.
void InstallTables(JpegState& state)
{
    PerComponent<std::optional<QuantTable>> quant;
    PerComponent<std::optional<HuffmanTable>> dc;
    PerComponent<std::optional<HuffmanTable>> ac;
    for (int c = 0; c < state.componentCount; ++c) {
        const JpegTableSet builtin = JpegGetSamplingSet(state.samplingSet, c);
        // A table set by the caller comes before the built-in one of the sampling set.
        dc[c] = state.dcTable[c].value_or(*builtin.dc);
        // Lossless coding uses DC tables alone, so the AC and quantiser entries stay empty.
        if (state.Has(kLossless))
            continue;
        ac[c] = state.acTable[c].value_or(*builtin.ac);
        // The example tables override even the caller's quantisers, but only for the first three
        // components. A fourth keeps the usual choice.
        const bool example = state.Has(kExampleTables) && c < 3;
        quant[c] = ScaledQuantTable(state, example ? *JpegGetDefaultSamplingSet(c).quant
                                                   : state.quantTable[c].value_or(*builtin.quant));
    }
    JpegInstallTables(state.installed.quant, quant, Direction::Encode);
    JpegInstallTables(state.installed.dc, dc, Direction::Encode);
    JpegInstallTables(state.installed.ac, ac, Direction::Encode);
}

void SettleRestartInterval(JpegState& state)
{
    const int mcusPerRow = DivideUp(state.tileWidth, state.mcuWidth);
    // NITF fixes the interval at one MCU row, whatever the caller asked for.
    if (state.Has(kNitf))
        state.restartInterval = mcusPerRow;
    state.restartInterval = std::clamp(state.restartInterval, 0, kMaxDimension);
    // A lossless interval is made of whole rows (T.81, H.1.1).
    if (state.Has(kLossless) && state.restartInterval != 0) {
        // All tiles share one interval, so a narrower last tile would break the whole-row rule
        // unless it is padded to full width.
        Require(state.width % state.tileWidth == 0 || state.Has(kContained), kBadTileSize);
        // Rounds up to rows: with 500 MCUs a row, an interval of 1200 becomes 3 rows, or 1500. The
        // second bound keeps the product within kMaxDimension.
        const int rows = std::min(DivideUp(state.restartInterval, mcusPerRow), kMaxDimension / mcusPerRow);
        state.restartInterval = rows * mcusPerRow;
    }
    // A stream without segments has nowhere to declare an interval.
    Require(state.restartInterval == 0 || WritesSegments(state), kBadFormat);
}

void JpegEncodePrepare(JpegState& state)
{
    JpegSetupCodingMode(state, Direction::Encode);
    JpegCheckGeometry(state);
    // SettleRestartInterval relies on this: a row of more than kMaxDimension MCUs would make its
    // row limit zero.
    Require(std::max(state.tileWidth, state.tileHeight) <= kMaxDimension, kBadImageSize);
    Require(state.dialect == kDialectQzr || state.dialect == kDialectJpeg || state.dialect == kDialectMaskedTiles,
            kBadFormat);
    if (!state.Has(kLossless))
        state.encoder.work.converter = JpegSelectEncodeConverter(state);
    InstallTables(state);
    SettleRestartInterval(state);
    ChoosePasses(state);
    JpegAllocTileTables(state, JpegTileCount(state));
}

// Called at the start in one pass, or handed to JpegEncodeStoredScans in two. A QZR stream with
// example tables and no video flag gets no header at all.
void WriteHeaders(JpegState& state)
{
    if (state.dialect == kDialectJpeg) {
        JpegWriteImageHeaders(state, true);
    } else if (state.dialect == kDialectMaskedTiles) {
        // The headers stay readable; everything coded after them is masked, the later tiles whole.
        JpegWriteImageHeaders(state, true);
        state.output.mask = {JpegOutputPosition(state.output)};
    } else if (state.Has(kVideoStream)) {
        JpegWriteRawHeader(state);
    } else if (WritesSegments(state)) {
        JpegWriteQzrHeader(state);
    }
}

void JpegRecordTileOffset(JpegState& state)
{
    state.tiles.tileOffsets[JpegTileIndex(state)] = JpegOutputPosition(state.output);
}

void RecordTileLength(JpegState& state, int tile)
{
    state.tiles.tileLengths[tile] = JpegOutputPosition(state.output) - state.tiles.tileOffsets[tile];
}

// Closes the finished tile before opening the next. The order matters because offsets and lengths
// are read from the output position: the length includes the end-of-image marker, and the new
// offset precedes any headers of the new tile.
void StartNextTile(JpegState& state)
{
    JpegEndEntropySegment(state);
    if (!state.Has(kTilesShareHeaders))
        JpegWriteEndOfImage(state);
    // JpegNextBandSize has already moved on to the new tile, so the finished one has the index
    // before it.
    RecordTileLength(state, JpegTileIndex(state) - 1);

    JpegRecordTileOffset(state);
    if (!state.Has(kTilesShareHeaders) && state.dialect != kDialectMaskedTiles)
        JpegWriteImageHeaders(state, false);
    JpegBeginEntropySegment(state);
}

void FinishImage(JpegState& state)
{
    // So far the bands have only been stored; headers and scans are written now, ahead of the
    // common ending.
    if (IsTwoPass(state))
        JpegEncodeStoredScans(state, WriteHeaders);
    JpegEndEntropySegment(state);
    if (state.dialect == kDialectQzr)
        JpegEndQzrStream(state);
    else
        JpegWriteEndOfImage(state);
    RecordTileLength(state, JpegTileIndex(state));
    JpegOutputRefill(state.output);
}

void EncodeBand(JpegState& state, SourceRows limitRows)
{
    const JpegBands& bands = state.bands;
    std::array<const std::uint8_t*, kMaxMcuSide> pointers{};
    const std::span rows = std::span(pointers).first(bands.band.Height());
    for (int y = 0; y < bands.band.Height(); ++y) {
        // The caller's first row and pixel belong to the limit's corner, not the band's. With
        // limit.top 16 and band.top 24, the band starts at row 8.
        rows[y] = limitRows[bands.band.top - bands.limit.top + y] +
                  RowBytes(bands.band.left - bands.limit.left, state.bitsPerPixel);
    }

    // A container wants every tile whole, so the last band of a row goes on past the image.
    const bool padded = state.Has(kContained) && bands.band.right == state.width;
    // With an image 300 wide and tiles of 256, a band starting at the second tile's left edge
    // covers 44 pixels but is coded as 256 + 256 - 256 = 256.
    const int codedWidth = padded ? bands.tile.left + state.tileWidth - bands.band.left : bands.band.Width();
    // Tested before IsTwoPass because the lossless coder handles both kinds of pass itself.
    if (state.Has(kLossless))
        JpegLosslessEncodeRowFast(state, rows[0], codedWidth);
    else if (IsTwoPass(state))
        JpegConvertAndTransformBand(state, rows);
    else
        JpegEncodeMcuRow(state, rows, codedWidth);
}

// Codes bands until the next one lies outside the rows supplied. An empty result means that the
// image is complete.
JpegScanProgress EncodeLimits(JpegState& state, SourceRows rows)
{
    const JpegBands& bands = state.bands;
    Require(std::ssize(rows) >= bands.limit.Height(), kBadArgument);
    do {
        EncodeBand(state, rows);
        const BandStep step = JpegNextBandSize(state);
        if (step == BandStep::ImageDone) {
            FinishImage(state);
            return kNoProgress;
        }
        if (step == BandStep::NewTile)
            StartNextTile(state);
    } while (bands.limit.Contains(bands.band.left, bands.band.top));
    JpegResetBandCounters(state);
    return bands.limit;
}

} // namespace

int JpegEncodeBegin(JpegState& state)
{
    return Guarded([&] {
        Require(state.phase == Phase::Idle, kAlreadyCoding);
        Require(state.output.writeCallback != nullptr, kNoCallback);
        JpegStateTeardown(state);
        // Keeps the callback and resets the rest of the output, including any mask left by an
        // earlier image.
        state.output = {std::move(state.output.writeCallback), {}, 0, {}, 0};
        JpegEncodePrepare(state);
        if (!IsTwoPass(state))
            WriteHeaders(state);
        if (state.Has(kTilesShareHeaders))
            JpegRecordTileOffset(state);
        JpegBeginEntropySegment(state);
        // Set last, so a failure above leaves the phase idle.
        state.phase = Phase::Encoding;
    });
}

int JpegEncodeRows(JpegState& state, SourceRows rows, JpegScanProgress& progress)
{
    if (state.phase != Phase::Encoding)
        return kNotEncoding;
    // Cleared first, so a failure also leaves it empty and ends the encode below, just as the last
    // band does.
    progress = kNoProgress;
    const int result = Guarded([&] { progress = EncodeLimits(state, rows); });
    if (progress.Empty())
        state.phase = Phase::Idle;
    return result;
}

int JpegEncodeImage(JpegState& state, SourceRows image)
{
    return Guarded([&] {
        Check(JpegEncodeBegin(state));
        // The rows are worked out from the current rectangle before the call replaces it with the
        // next.
        for (JpegScanProgress next = state.bands.limit; !next.Empty();)
            Check(JpegEncodeRows(state, JpegRowsOf(image, next, state.bitsPerPixel), next));
    });
}

} // namespace vorn::jpeg
