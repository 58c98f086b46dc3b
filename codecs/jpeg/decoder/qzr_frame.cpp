#include "codecs/jpeg/decoder/qzr_frame.h"

#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/core/qzr.h"
#include "codecs/jpeg/decoder/marker_reader.h"
#include "codecs/jpeg/io/qzr_reader.h"
#include "codecs/jpeg/tables/builtin_tables.h"

namespace vorn::jpeg {
namespace {

struct ImpliedFrame {
    int samplingSet;
    int width;
    int height;
    int quality;
};

// The bytes at the start of the stream, as many as one read gives.
ByteSpan Head(JpegState& state)
{
    JpegInputRewind(state.input);
    return JpegInputWindow(state.input);
}

void StartCodedData(JpegState& state, std::uint64_t start, std::uint64_t maskStart, std::uint64_t end)
{
    state.input.position = start;
    state.input.runLimit = end;
    JpegSetMaskWindow(state.input, {maskStart, end});
}

// A stream without marker segments is coded with the tables of its sampling set, scaled by its quality, in one
// interleaved baseline scan: the encoder's choice for such streams.
void ImplyFrame(JpegState& state, const ImpliedFrame& frame)
{
    DecoderWork& work = state.decoder.work;
    const JpegSamplingRow& sampling = kSamplingRows[frame.samplingSet];
    state.width = frame.width;
    state.height = frame.height;
    Require(state.width > 0 && state.height > 0, kBadImageSize);
    state.componentCount = sampling.componentCount;
    state.hSamp = sampling.h;
    state.vSamp = sampling.v;
    state.precision = state.codingPrecision = 8;
    state.quality = frame.quality;
    for (int c = 0; c < state.componentCount; ++c) {
        const JpegTableSet builtin = JpegGetSamplingSet(frame.samplingSet, c);
        const bool example = state.Has(kExampleTables) && c < 3;
        work.tables.quant[c] =
            JpegScaleQuantTable(example ? *JpegGetDefaultSamplingSet(c).quant : *builtin.quant, frame.quality);
        work.tables.dc[c] = *builtin.dc;
        work.tables.ac[c] = *builtin.ac;
        work.tables.quantDefined[c] = work.tables.dcDefined[c] = work.tables.acDefined[c] = true;
        work.tables.quantTableOf[c] = work.tables.dcTableOf[c] = work.tables.acTableOf[c] = c;
        state.componentId[c] = c + 1;
        state.scan.scanComp[c] = c;
    }
    state.scan.scanCount = state.componentCount;
    work.frameSeen = work.huffmanSeen = work.quantSeen = true;
}

} // namespace

void JpegReadQzrHeader(JpegState& state)
{
    const QzrFileHeader header = JpegParseQzrHeader(Head(state));
    state.fieldCoded = header.fieldCoded;
    state.frameHeight = header.frameHeight;
    state.densityUnits = header.densityUnits;
    state.xDensity = header.xDensity;
    state.yDensity = header.yDensity;
    state.decoder.colourCode = header.colourCode;
    if (!header.thumbnail.empty()) {
        state.flags |= kHasThumbnail;
        if (state.decoder.segmentProc)
            Check(state.decoder.segmentProc(kQzrThumbnailSegment, header.thumbnail));
    }
    StartCodedData(state, header.headerBytes, header.maskStart, kEndOfStream);
    if (!header.markersFollow) {
        ImplyFrame(state, {header.samplingSet, header.width, header.height, header.quality});
        return;
    }
    state.flags |= kHasMarkers;
    // The container stands in for the stream's SOI: a segment procedure is told of one, without a body, before the
    // segments that follow.
    if (state.decoder.segmentProc)
        Check(state.decoder.segmentProc(kSoi, {}));
    JpegReadFrameMarkers(state);
    if (header.shortForm) {
        state.frameHeight = header.fieldCoded ? 2 * state.height : state.height;
        return;
    }
    // The container's size holds where a field is coded.
    Require(state.width == header.width, kFrameMismatch);
    state.height = std::min(state.height, header.height);
}

void JpegReadRawHeader(JpegState& state)
{
    const JpegRawFormat* record = state.decoder.rawInfo;
    if (!state.Has(kVideoStream)) {
        // A bare stream is a raw stream of the plain kind without its length: the record tells everything, and no
        // byte is masked.
        Require(record != nullptr, kBadFormat);
        JpegRawFormat plain = *record;
        plain.headerKind = qzr::kRawPlainKind;
        const std::array<std::uint8_t, 4> length = {4, 0, 0, 0};
        const QzrRawHeader header = JpegParseRawQzrHeader(length, &plain);
        state.fieldCoded = header.fieldCoded;
        state.frameHeight = header.frameHeight;
        StartCodedData(state, 0, kEndOfStream, kEndOfStream);
        ImplyFrame(state, {header.samplingSet, header.width, header.height, header.quality});
        return;
    }
    const QzrRawHeader header = JpegParseRawQzrHeader(Head(state), record);
    // The main QZR formats code their raw streams with the example quantisation tables.
    if (record->format == kFormatQzr || record->format == kFormatQzrAlias)
        state.flags |= kExampleTables;
    state.flags |= header.fieldFlags;
    state.rawOptions = header.options;
    state.fieldCoded = header.fieldCoded;
    state.frameHeight = header.frameHeight;
    StartCodedData(state, header.maskStart, header.maskStart, header.streamLength);
    ImplyFrame(state, {header.samplingSet, header.width, header.height, header.quality});
}

} // namespace vorn::jpeg
