// The application segments and the comment.
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/encoder/marker_writer.h"
#include "codecs/jpeg/io/record_builder.h"

namespace vorn::jpeg {
namespace {

constexpr int kMaxDensity = 0xFFFF;
constexpr int kSegmentHeadBytes = 4;

// The byte after the JFXX identifier says how the thumbnail is stored: as a JPEG stream, with a
// palette, or as plain RGB pixels.
enum JfxxCode {
    kJfxxJpeg = 0x10,
    kJfxxPalette = 0x11,
    kJfxxRgb = 0x13,
};

// Writes the unit and both densities. A conversion is stored in the state too, so a later call
// finds centimetres and does not convert twice.
void JpegFillDensity(JpegState& state, RecordBuilder& body)
{
    // The fields hold 16 bits. Inches become centimetres when either density is too large, and
    // both are converted because they share one unit. 70000 dots per inch give (7000000 + 127) /
    // 254 = 27559. The product is taken in 64 bits, as a hundredfold density can overflow an int.
    // What is still too large is clamped below.
    if (state.densityUnits == kDotsPerInch && std::max(state.xDensity, state.yDensity) > kMaxDensity) {
        state.densityUnits = kDotsPerCentimetre;
        for (int* density : {&state.xDensity, &state.yDensity})
            *density = static_cast<int>((std::int64_t{*density} * 100 + 127) / 254);
    }
    body.Byte(state.densityUnits)
        .Big16(std::min(state.xDensity, kMaxDensity))
        .Big16(std::min(state.yDensity, kMaxDensity));
}

void JpegWriteJfif(JpegState& state)
{
    constexpr int kVersion = 0x0102;
    RecordBuilder body;
    body.Text("JFIF").Byte(0).Big16(kVersion);
    JpegFillDensity(state, body);
    JpegWriteSegment(state, kApp0, body.Zeros(2)); // the size of a thumbnail of its own
}

void WriteJfxx(JpegState& state)
{
    constexpr std::size_t kHeadBytes = 3;
    // For APP0 the provider returns a bare thumbnail, not a segment body. The identifier and the
    // code are added here.
    const std::vector<std::uint8_t> thumbnail = JpegProvidedSegment(state, kApp0);
    if (thumbnail.empty())
        return;
    RecordBuilder body;
    body.Text("JFXX").Byte(0);
    if (state.encoder.thumbnailWanted == Thumbnail::Jpeg) {
        body.Byte(kJfxxJpeg).Append(thumbnail);
    } else {
        Require(thumbnail.size() >= kHeadBytes, kBadArgument);
        // The third byte selects the code and is not written itself: 16, 8, 24 becomes kJfxxRgb,
        // 16, 8, and then the pixels.
        body.Byte(thumbnail[2] == 24 ? kJfxxRgb : kJfxxPalette).Byte(thumbnail[0]).Byte(thumbnail[1]);
        body.Append(ByteSpan(thumbnail).subspan(kHeadBytes));
    }
    JpegWriteSegment(state, kApp0, body);
}

// The field's two sizes are filled in when they are known.
void WriteAvi1(JpegState& state)
{
    // The first-field flag wins if both are set, and 0 means that the picture is not a single
    // field.
    const int polarity = state.Has(kFirstField) ? 1 : state.Has(kSecondField) ? 2 : 0;
    // Taken before the segment is written, so adding the marker and length bytes makes it point at
    // the "A" of AVI1. The two sizes then lie 6 and 10 bytes further on.
    state.encoder.work.avi1Position = JpegOutputPosition(state.output) + kSegmentHeadBytes;
    JpegWriteSegment(state, kApp0, RecordBuilder().Text("AVI1").Byte(polarity).Byte(0).Big32(0).Big32(0));
}

// A video stream carries AVI1 in place of JFIF. Otherwise JFXX comes second, because it extends
// the JFIF segment and has to follow it.
void WriteApp0(JpegState& state)
{
    if (state.Has(kVideoStream)) {
        WriteAvi1(state);
        return;
    }
    JpegWriteJfif(state);
    if (state.encoder.thumbnailWanted != Thumbnail::None)
        WriteJfxx(state);
}

// MIL-STD-188-198A.
void WriteNitf(JpegState& state)
{
    constexpr int kVersion = 0x0200;
    const bool colour = state.componentCount > 1;
    const bool twelveBit = state.pixelFormat == kPixelGrey12;
    // Used only with more than one component; a grey image writes 0 for its colour space.
    const int colourSpace = state.samplingSet == kSetGeneral3 ? 1 : 2;
    RecordBuilder body;
    body.Text("NITF").Byte(0).Big16(kVersion).Text(colour ? "P" : "B");
    body.Big16(1).Big16(1);                                       // blocks per row and per column
    body.Byte(colour).Byte(8).Byte(0);                            // the source: colour, precision, class
    body.Byte(twelveBit ? 4 : 1).Byte(0);                         // JPEG process, quality
    body.Byte(colour ? colourSpace : 0).Byte(twelveBit ? 12 : 8); // the stream: colour, bits
    body.Byte(1).Byte(1).Zeros(2);                                // filtering across and down
    JpegWriteSegment(state, kApp6, body);
}

void WriteAdobe(JpegState& state)
{
    constexpr int kVersion = 100;
    constexpr int kBlended = 0x8000;
    // Matters only when kYcck is set: 2 stands for YCCK and 1 for YCbCr. Without the flag the
    // segment says 0, so a decoder applies no colour transform.
    const int lumaChromaTransform = state.componentCount == 4 ? 2 : 1;
    RecordBuilder body;
    body.Text("Adobe").Big16(kVersion).Big16(kBlended).Big16(0);
    JpegWriteSegment(state, kApp14, body.Byte(state.Has(kYcck) ? lumaChromaTransform : 0));
}

void WriteCallersComment(JpegState& state)
{
    const std::string_view text = state.encoder.commentRecord;
    // A comment longer than one segment is cut at kMaxSegmentBody, not carried on in a second
    // segment.
    if (!text.empty())
        JpegWriteSegment(state, kCom, RecordBuilder().Text(text.substr(0, kMaxSegmentBody)));
}

void WriteProvided(JpegState& state, int marker)
{
    const std::vector<std::uint8_t> bytes = JpegProvidedSegment(state, marker);
    if (bytes.empty())
        return;
    RecordBuilder body;
    // The provider leaves out the six-byte Exif identifier of APP1. Any other segment must come
    // with its own identifier, as its bytes are written unchanged.
    if (marker == kApp1)
        body.Text("Exif").Zeros(2);
    JpegWriteSegment(state, marker, body.Append(bytes));
}

} // namespace

// Without a provider the result is empty, which the callers here take as "write no segment".
std::vector<std::uint8_t> JpegProvidedSegment(const JpegState& state, int marker)
{
    std::vector<std::uint8_t> bytes;
    if (state.encoder.segmentProvider)
        Check(state.encoder.segmentProvider(marker, bytes));
    return bytes;
}

void JpegWriteAppMarkers(JpegState& state, int marker)
{
    switch (marker) {
    case kApp0:
        return WriteApp0(state);
    case kApp6:
        return WriteNitf(state);
    case kApp14:
        return WriteAdobe(state);
    case kCom:
        return WriteCallersComment(state);
    default:
        return WriteProvided(state, marker);
    }
}

} // namespace vorn::jpeg
