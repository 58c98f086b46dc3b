/*
 * Turns the three header forms of the container into two plain structures. A file is told by its
 * first four bytes, either the short form's own size or one of two magics; a raw stream is
 * described by the caller's record instead. Fields are read strictly in stream order through a
 * bounded reader, so a read whose value is dropped still keeps the later ones in place. The
 * distance the reader has moved gives the header's length.
 */
#include "codecs/jpeg/io/qzr_reader.h"

#include "codecs/jpeg/core/flags.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/core/qzr.h"
#include "codecs/jpeg/io/record_reader.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

constexpr int kPaletteByte = 0x01;
constexpr int kDotsPerInchUnits = 1;
constexpr int kOneBitImage = 1; // byte 20 of a file header: such files have no decoder
constexpr int kColourCodeMin = 1;
constexpr int kColourCodeMax = 8;
constexpr int kDefaultColourCode = 4;
constexpr int kLongHeaderColourCode = 1;
constexpr int kLargestRawKind = qzr::kRawExtendedKind;
constexpr std::size_t kRawLengthSize = 4;
constexpr std::size_t kRawExtensionSize = 4;
constexpr std::size_t kRawRecordSize = 20;

// The set is the format's index in qzr::kColourFormats, which other code compares with kSetGrey.
struct Sampling {
    int set;
    bool fieldCoded;
};

Sampling SamplingOf(int colourByte)
{
    const int format = colourByte & qzr::kColourFormatMask;
    const auto known = std::ranges::find(qzr::kColourFormats, format);
    Require(known != qzr::kColourFormats.end(), kBadFormat);
    return {static_cast<int>(known - qzr::kColourFormats.begin()), (colourByte & qzr::kFieldCoded) != 0};
}

int ComponentsOf(int samplingSet)
{
    return samplingSet == kSetGrey ? 1 : 3;
}

// Gives the block with its three size bytes in front. For 10 by 8 pixels at 24 bits the block is 3
// + 240 = 243 bytes, of which 240 remain to be taken after the sizes.
ByteSpan JpegReadQzrThumbnail(RecordReader& reader)
{
    const ByteSpan start = reader.Rest();
    RecordReader size(reader.Take(3));
    const int width = size.Byte();
    const int height = size.Byte();
    const int bits = size.Byte();
    reader.Take(JpegQzrThumbSize(width, height, bits) - 3);
    return start.first(start.size() - reader.Left());
}

void SetSampling(QzrFileHeader& header, int colourByte)
{
    const auto [set, fieldCoded] = SamplingOf(colourByte);
    header.samplingSet = set;
    header.componentCount = ComponentsOf(set);
    header.fieldCoded = fieldCoded;
}

// Serves the short form's 16 coding bits and the extension's 32. A plain "VORN" file has neither,
// so both flags stay false there.
void SetCoding(QzrFileHeader& header, std::uint32_t coding)
{
    header.markersFollow = (coding & qzr::kMarkersFollow) != 0;
    header.progressive = (coding & qzr::kProgressiveScans) != 0;
}

bool IsShortForm(ByteSpan stream)
{
    // The length test comes first, since reading four bytes from a shorter stream would fail
    // instead of answering no.
    return stream.size() >= 4 && RecordReader(stream).Little32() == qzr::kShortHeaderSize;
}

// Its own size, what follows, the colour byte, the coding bits, the quality and where the masked data begins.
QzrFileHeader ParseShortHeader(ByteSpan stream)
{
    RecordReader reader(stream);
    QzrFileHeader header;
    header.shortForm = true;
    // The size was matched by IsShortForm. With it, the fixed fields add up to 4 + 1 + 1 + 2 + 2 +
    // 4 = 14 bytes.
    reader.Little32();
    const int follows = reader.Byte();
    SetSampling(header, reader.Byte());
    SetCoding(header, static_cast<std::uint32_t>(reader.Little16()));
    header.quality = reader.Little16();
    header.maskStart = reader.Little32();
    if (follows & qzr::kThumbnailFollows)
        header.thumbnail = JpegReadQzrThumbnail(reader);
    header.headerBytes = stream.size() - reader.Left();
    // The frame header gives the size; without marker segments nothing would.
    Require(header.markersFollow, kBadFormat);
    return header;
}

} // namespace

std::size_t JpegQzrThumbSize(int width, int height, int bitsPerPixel)
{
    // At 8 bits the pixels are indices, so the block carries a palette after its sizes and pixels.
    const std::size_t palette = bitsPerPixel == 8 ? qzr::kPaletteSize : 0;
    return 3 + std::size_t(width) * height * (bitsPerPixel / 8) + palette;
}

QzrFileHeader JpegParseQzrHeader(ByteSpan stream)
{
    if (IsShortForm(stream))
        return ParseShortHeader(stream);
    RecordReader reader(stream);
    QzrFileHeader header;
    header.extended = reader.Accept(qzr::kLongMagic);
    // A failed Accept takes nothing, so the second magic is tried at the same place.
    Require(header.extended || reader.Accept(qzr::kShortMagic), kBadFormat);
    reader.Byte();
    const int follows = reader.Byte();
    SetSampling(header, reader.Byte());
    const int xDensity = reader.Little16();
    const int yDensity = reader.Little16();
    // A single density is dropped, and the units stay 0.
    if (xDensity != 0 && yDensity != 0) {
        header.densityUnits = kDotsPerInchUnits;
        header.xDensity = xDensity;
        header.yDensity = yDensity;
    }
    reader.Byte();
    const int colourCode = reader.Little16();
    reader.Little16();
    header.width = reader.Little16();
    const int height = reader.Little16();
    Require(reader.Byte() != kOneBitImage, kBadFormat);
    // This byte supplies the fallback of 1 or 4. A recorded code from 1 to 8 replaces it below: 6
    // stays 6, while 0 or 9 leaves the fallback.
    header.colourCode = (reader.Byte() & qzr::kPlainColourCode) ? kLongHeaderColourCode : kDefaultColourCode;
    if (colourCode >= kColourCodeMin && colourCode <= kColourCodeMax)
        header.colourCode = colourCode;
    header.quality = reader.Little16();

    if (header.extended) {
        // A reader of its own bounds the extension. Its 22 bytes are taken at once, so the 8 that
        // are not read here are skipped all the same.
        RecordReader extension(reader.Take(qzr::kExtensionSize));
        SetCoding(header, extension.Little32());
        extension.Take(6);
        header.maskStart = extension.Little32();
    }
    if (follows & qzr::kThumbnailFollows)
        header.thumbnail = JpegReadQzrThumbnail(reader);
    header.palette = (follows & kPaletteByte) != 0;
    if (header.palette)
        reader.Take(qzr::kPaletteSize);
    // Counted after the thumbnail and the palette, since a file without the extension has its
    // masked bytes begin right here.
    header.headerBytes = stream.size() - reader.Left();
    if (!header.extended)
        header.maskStart = header.headerBytes;

    // A "Vorn" file gives the frame's height and codes one field of it; a "VORN" file gives the field's.
    header.height = height;
    header.frameHeight = height;
    // A field-coded "Vorn" height of 481 gives a field of 241 lines in a frame of 481; a "VORN"
    // height of 240 gives a frame of 480.
    if (header.fieldCoded && header.extended)
        header.height = (height + 1) / 2;
    else if (header.fieldCoded)
        header.frameHeight = 2 * height;
    return header;
}

QzrRawHeader JpegParseRawQzrHeader(ByteSpan stream, const JpegRawFormat* record)
{
    // The null test must come first, as the others read the record.
    Require(record && record->size >= kRawRecordSize && record->headerKind <= kLargestRawKind, kBadFormat);
    // From here on, running out of bytes is reported as kPrematureEnd, not as the reader's
    // default.
    RecordReader reader(stream, kPrematureEnd);
    QzrRawHeader header;
    header.streamLength = reader.Little32();
    Require(header.streamLength <= stream.size(), kPrematureEnd);
    int colourByte = record->colourFormat;
    header.quality = record->quality;
    header.extended = record->headerKind == qzr::kRawExtendedKind;
    // The extension's colour byte and quality take the place of the record's. Without it the
    // options stay 0, so neither field flag is set below.
    if (header.extended) {
        header.options = reader.Byte();
        colourByte = reader.Byte();
        header.quality = reader.Little16();
    }
    // Only the plain kind is the length alone: every other kind keeps the four bytes after it, read or not.
    header.maskStart = record->headerKind == qzr::kRawPlainKind ? kRawLengthSize : kRawLengthSize + kRawExtensionSize;
    // The length counts the header too: at least 4 for the plain kind and 8 for the others.
    Require(header.streamLength >= header.maskStart, kBadFormat);

    header.fieldFlags = kVideoStream;
    if (header.options & qzr::kRawFirstField)
        header.fieldFlags |= kFirstField;
    if (header.options & qzr::kRawSecondField)
        header.fieldFlags |= kSecondField;
    const auto [set, fieldCoded] = SamplingOf(colourByte);
    header.samplingSet = set;
    header.componentCount = ComponentsOf(set);
    header.fieldCoded = fieldCoded;
    // Tested before the casts, so that a large value cannot turn negative as an int.
    Require(record->width <= kMaxDimension && record->height <= kMaxDimension, kBadImageSize);
    header.width = static_cast<int>(record->width);
    header.frameHeight = static_cast<int>(record->height);
    header.height = header.frameHeight;
    // An odd frame gives its extra line to the first field: 481 lines split into 241 and, with
    // kSecondField set, 240.
    if (fieldCoded)
        header.height = (header.fieldFlags & kSecondField) ? header.frameHeight / 2 : (header.frameHeight + 1) / 2;
    return header;
}

} // namespace vorn::jpeg
