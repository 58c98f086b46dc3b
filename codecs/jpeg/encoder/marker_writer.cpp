/*
 * Builds each segment's body in a RecordBuilder and passes it to JpegWriteSegment, which puts the
 * marker and the length before it. Two sequences share the helpers: JpegWriteImageHeaders starts
 * with SOI, while JpegWriteTablesOnly has neither SOI nor application segments, and both end with
 * the frame and scan headers. Tables and their indices are read from state.installed and the scan
 * from state.scan, so both must be set before any header is written.
 */
#include "codecs/jpeg/encoder/marker_writer.h"

#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/io/record_builder.h"

namespace vorn::jpeg {
namespace {

constexpr std::size_t kBaselineTables = 2;

// Lossless colour is R, G, B, and under a JFIF segment or numbered components decoders would take it for YCbCr.
bool HoldsRgb(const JpegState& state)
{
    return state.Has(kStoredAsRgb) || state.samplingSet == kSetLosslessRgb;
}

// The frame and scan headers both take their ids from here, because a scan names its components by
// the ids in the frame header. With kNitf they count from 0. Otherwise RGB gets the letters, and
// the rest count from 1, so a fourth component beside RGB has id 4.
int ComponentId(const JpegState& state, int component)
{
    if (state.Has(kNitf))
        return component;
    return HoldsRgb(state) && component < 3 ? "RGB"[component] : component + 1;
}

// NITF wants a table of its own for chrominance, or for each of R, G and B, even where they are equal.
int QuantTableId(const JpegState& state, int component)
{
    const auto& quant = state.installed.quant;
    if (state.Has(kNitf) && state.Has(kStoredAsRgb))
        return component;
    // With one installed table, components 1 and 2 still get id 1, so JpegWriteQuantTables sends
    // the same table twice, as 0 and as 1.
    if (state.Has(kNitf) && quant.tables.size() == 1)
        return component == 1 || component == 2 ? 1 : 0;
    return quant.componentIndex[component];
}

void JpegWriteComment(JpegState& state)
{
    JpegWriteSegment(state, kCom, RecordBuilder().Text("VORNSUITE v21.0").Byte(0));
}

void WriteApplicationSegments(JpegState& state)
{
    if (state.Has(kNitf)) {
        JpegWriteAppMarkers(state, kApp6);
        return;
    }
    if (!state.Has(kNoAppSegments)) {
        if (!state.Has(kStoredAsRgb) && (state.Has(kVideoStream) || !HoldsRgb(state)))
            JpegWriteAppMarkers(state, kApp0);
        if (state.Has(kExif))
            JpegWriteAppMarkers(state, kApp1);
        else if (!state.Has(kVideoStream))
            JpegWriteComment(state);
    }
    // Nothing else tells a decoder what four components mean.
    if (state.componentCount == 4 && !state.Has(kContained))
        JpegWriteAppMarkers(state, kApp14);
}

void JpegWriteRestartInterval(JpegState& state)
{
    JpegWriteSegment(state, kDri, RecordBuilder().Big16(state.restartInterval));
}

void JpegWriteQuantTables(JpegState& state)
{
    const auto& quant = state.installed.quant;
    RecordBuilder body;
    // A table goes out at the first component that uses it, which needs ids that first appear in
    // the order 0, 1, 2. For ids 0, 1, 1 the third component finds nextId at 2 and adds nothing.
    for (int c = 0, nextId = 0; c < state.componentCount; ++c) {
        if (QuantTableId(state, c) == nextId)
            body.Byte(nextId++).Append(quant.tables[quant.componentIndex[c]].table);
    }
    JpegWriteSegment(state, kDqt, body);
}

template <HuffmanClass kKind>
void AppendHuffmanTables(RecordBuilder& body, const JpegInstalledClass<InstalledHuffman<kKind>>& installed)
{
    // The id is the table's position in the installed list, which is also what the scan header
    // sends as componentIndex.
    int id = 0;
    for (const auto& entry : installed.tables)
        JpegAppendHuffmanTable(body, entry.table, kKind, id++);
}

void JpegWriteHeaders(JpegState& state)
{
    WriteApplicationSegments(state);
    // With fields the segment is written even for an interval of 0, which to a decoder means no
    // restarts.
    if (state.restartInterval != 0 || state.Fields() != 0)
        JpegWriteRestartInterval(state);
    if (!state.Has(kLossless))
        JpegWriteQuantTables(state);
    if (!state.Has(kExif))
        JpegWriteAppMarkers(state, kCom);
    JpegWriteHuffmanTables(state);
}

int FrameMarker(const JpegState& state)
{
    // Scans that only split the components are still sequential coding, so kSequentialScans leads
    // past SOF2.
    if (state.Has(kProgressive) && !state.Has(kSequentialScans))
        return kSof2;
    if (state.Has(kLossless))
        return kSof3;
    // Baseline allows 8-bit samples and two Huffman tables of each class. A third DC or AC table,
    // or a precision of 12, makes the frame extended sequential, SOF1.
    const std::size_t tables = std::max(state.installed.dc.tables.size(), state.installed.ac.tables.size());
    return state.precision == 8 && tables <= kBaselineTables ? kSof0 : kSof1;
}

void JpegWriteFrameHeader(JpegState& state)
{
    const Rect& tile = state.bands.tile;
    RecordBuilder body;
    body.Byte(state.precision).Big16(tile.Height()).Big16(state.Has(kContained) ? state.tileWidth : tile.Width());
    body.Byte(state.componentCount);
    for (int c = 0; c < state.componentCount; ++c)
        body.Byte(ComponentId(state, c)).Nibbles(state.hSamp[c], state.vSamp[c]).Byte(QuantTableId(state, c));
    JpegWriteSegment(state, FrameMarker(state), body);
}

} // namespace

void JpegWriteSegment(JpegState& state, int marker, ByteSpan body)
{
    // Checked before the marker is put, so that an oversized body is refused before any of its
    // segment is in the output.
    Require(body.size() <= kMaxSegmentBody, kBadFormat);
    JpegPutMarker(state.output, marker);
    // The length counts its own two bytes but not the marker: a body of 10 bytes is announced as
    // 12.
    JpegPutBytes(state.output, RecordBuilder().Big16(body.size() + 2));
    JpegPutBytes(state.output, body);
}

void JpegWriteImageHeaders(JpegState& state, bool full)
{
    JpegPutMarker(state.output, kSoi);
    if (full)
        JpegWriteHeaders(state);
    JpegWriteFrameHeader(state);
    JpegWriteScanHeader(state);
}

void JpegWriteTablesOnly(JpegState& state)
{
    JpegWriteAppMarkers(state, kCom);
    if (state.restartInterval != 0)
        JpegWriteRestartInterval(state);
    JpegWriteHuffmanTables(state);
    JpegWriteQuantTables(state);
    JpegWriteFrameHeader(state);
    JpegWriteScanHeader(state);
}

void JpegWriteHuffmanTables(JpegState& state)
{
    RecordBuilder body;
    AppendHuffmanTables(body, state.installed.dc);
    AppendHuffmanTables(body, state.installed.ac);
    // A scan that needs no tables leaves the body empty, and then there is no DHT segment at all.
    if (!ByteSpan(body).empty() && !state.Has(kNoHuffmanTables))
        JpegWriteSegment(state, kDht, body);
}

void JpegWriteScanHeader(JpegState& state)
{
    const Scan& scan = state.scan;
    RecordBuilder body;
    body.Byte(scan.scanCount);
    for (const int c : scan.Components())
        body.Byte(ComponentId(state, c))
            .Nibbles(state.installed.dc.componentIndex[c], state.installed.ac.componentIndex[c]);
    JpegWriteSegment(state, kSos, body.Byte(scan.ss).Byte(scan.se).Nibbles(scan.ah, scan.al));
}

void JpegWriteEndOfImage(JpegState& state)
{
    JpegPutMarker(state.output, kEoi);
}

} // namespace vorn::jpeg
