/*
 * Builds a QZR header from the state, puts it out and starts the mask at the position behind it.
 * The long and short headers then continue with the JPEG tables, frame header and scan header,
 * while the raw header stands alone. JpegEndQzrStream finishes a stream of any of these kinds, and
 * relies on the kHasMarkers flag set at the start to decide on an EOI. JpegFillRawFormatRecord
 * works without a state and fills a description in the caller's memory.
 */
#include "codecs/jpeg/encoder/qzr_writer.h"

#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/core/qzr.h"
#include "codecs/jpeg/encoder/marker_writer.h"
#include "codecs/jpeg/io/record_builder.h"

namespace vorn::jpeg {
namespace {

// A sampling set that the colour byte has no code for is refused rather than written as 0, which a reader takes for
// YCbCr with luma 2x1: the stream would not decode as it was coded.
int ColourByte(const JpegState& state)
{
    Require(qzr::HasColourFormat(state.samplingSet), kBadSamplingSet);
    return qzr::ColourByte(state.samplingSet, state.fieldCoded);
}

std::int64_t DotsPerInch(const JpegState& state, std::int64_t density)
{
    // One inch is 2.54 cm, and the 50 rounds to nearest: 118 dots per centimetre give 30022 / 100
    // = 300. Units other than these two give 0.
    if (state.densityUnits == kDotsPerCentimetre)
        return (density * 254 + 50) / 100;
    return state.densityUnits == kDotsPerInch ? density : 0;
}

int CodingBits(const JpegState& state)
{
    // Judged from the current scan, so state.scan must already be the first of the script.
    // Sequential coding that gives components their own scans fails the test too, and is flagged
    // like a progression.
    const bool oneScan = state.scan.scanCount == state.componentCount && state.scan.se == kLastCoefficient;
    return qzr::kMarkersFollow | (oneScan ? 0 : qzr::kProgressiveScans);
}

void WriteAndMaskTheRest(JpegState& state, ByteSpan header)
{
    JpegPutBytes(state.output, header);
    // The position is read after the header is put, so the mask does not cover the header.
    state.output.mask = {JpegOutputPosition(state.output)};
}

void WriteWithMarkers(JpegState& state, ByteSpan header)
{
    state.flags |= kHasMarkers;
    WriteAndMaskTheRest(state, header);
    JpegWriteTablesOnly(state);
}

} // namespace

void JpegWriteQzrHeader(JpegState& state)
{
    // Fetched before any field is built, because its presence sets a flag and its length enters a
    // size field further on.
    const std::vector<std::uint8_t> thumbnail = JpegProvidedSegment(state, kApp0);
    RecordBuilder header;
    header.Text(qzr::kLongMagic).Byte(0).Byte(thumbnail.empty() ? 0 : qzr::kThumbnailFollows).Byte(ColourByte(state));
    header.Little16(DotsPerInch(state, state.xDensity)).Little16(DotsPerInch(state, state.yDensity)).Zeros(5);
    // A field-coded image states the height of the whole frame, not that of the field being coded.
    header.Little16(state.width).Little16(state.fieldCoded ? state.frameHeight : state.height);
    header.Byte(8 * state.componentCount).Byte(qzr::kPlainColourCode).Little16(state.quality);

    header.Little32(CodingBits(state)).Zeros(6);
    header.Little32(qzr::kHeaderSize + qzr::kExtensionSize + thumbnail.size()).Zeros(8);
    WriteWithMarkers(state, header.Append(thumbnail));
}

void JpegWriteShortQzrHeader(JpegState& state)
{
    const std::vector<std::uint8_t> thumbnail = JpegProvidedSegment(state, kApp0);
    RecordBuilder header;
    header.Little32(qzr::kShortHeaderSize).Byte(thumbnail.empty() ? 0 : qzr::kThumbnailFollows).Byte(ColourByte(state));
    header.Little16(CodingBits(state)).Little16(state.quality).Little32(qzr::kShortHeaderSize + thumbnail.size());
    WriteWithMarkers(state, header.Append(thumbnail));
}

void JpegWriteRawHeader(JpegState& state)
{
    const int options = state.rawOptions | (state.Has(kFirstField) ? qzr::kRawFirstField : 0) |
                        (state.Has(kSecondField) ? qzr::kRawSecondField : 0);
    // No tables follow and kHasMarkers is not set here, so a decoder has to rebuild them from the
    // options, the colour byte and the quality.
    WriteAndMaskTheRest(state,
                        RecordBuilder().Little32(0).Byte(options).Byte(ColourByte(state)).Little16(state.quality));
}

void JpegEndQzrStream(JpegState& state)
{
    if (state.Has(kHasMarkers))
        JpegWriteEndOfImage(state);
    // Done last, so that the position also counts the EOI.
    if (state.Has(kVideoStream))
        JpegPutBytesAtStart(state.output, RecordBuilder().Little32(JpegOutputPosition(state.output)));
}

int JpegFillRawFormatRecord(JpegRawFormat& record, int width, int height, int bitsPerPixel, int quality, int format,
                            int extra)
{
    // The record keeps each of these in one byte.
    if (format > UINT8_MAX || extra > UINT8_MAX)
        return kBadArgument;
    int samplingSet = 0;
    bool fieldCoded = false;
    // Where the height rules out field coding, a null pointer is passed and fieldCoded stays
    // false.
    const int result = JpegResolveQualityFactor(format, bitsPerPixel, quality, samplingSet,
                                                MayCodeAsField(height) ? &fieldCoded : nullptr);
    if (result != kOk)
        return result;
    // Assigned only after the checks have passed, so on an error the caller's record keeps its
    // contents.
    record = {sizeof record,
              static_cast<std::uint32_t>(width),
              static_cast<std::uint32_t>(height),
              0,
              static_cast<std::uint16_t>(quality),
              static_cast<std::uint8_t>(qzr::ColourByte(samplingSet, fieldCoded)),
              qzr::kRawExtendedKind,
              static_cast<std::uint8_t>(format),
              static_cast<std::uint8_t>(extra)};
    return kOk;
}

} // namespace vorn::jpeg
