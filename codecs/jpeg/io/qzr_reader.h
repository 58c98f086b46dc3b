// Reading the headers of the codec's own QZR container: what a decoder needs to know before the first scan. The
// parsers take the stream's first bytes and fail with kBadFormat on anything malformed or unknown.
#pragma once

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/io/stream.h"
#include "codecs/jpeg/jpeg.h"

#include <cstdint>

namespace vorn::jpeg {

// A QZR file: "VORN" and 24 bytes, or "Vorn" and 46, then an optional thumbnail block and palette. The short form
// opens with its own size, 14, and an optional thumbnail block; it gives no size of the image, so its marker segments
// must follow.
struct QzrFileHeader {
    bool shortForm = false;
    bool extended = false;      // "Vorn": the 22-byte extension follows the header
    bool markersFollow = false; // the extension says that JPEG marker segments come next
    bool progressive = false;
    int samplingSet = kSetGrey;
    int componentCount = 1;
    bool fieldCoded = false; // the image is one field of an interlaced frame
    int width = 0;           // 0 in the short form, where the frame header alone gives the size
    int height = 0;          // of the image coded
    int frameHeight = 0;     // of the video frame
    int quality = 0;
    int densityUnits = 0; // dots per inch when both densities are given, else none
    int xDensity = 0;
    int yDensity = 0;
    int colourCode = 1; // the colour interpretation recorded for the caller, 1 to 8
    ByteSpan thumbnail; // the whole thumbnail block, when there is one
    bool palette = false;
    std::size_t headerBytes = 0; // header, extension, thumbnail and palette: where the stream goes on
    std::uint64_t maskStart = 0; // where the masked bytes begin
};

QzrFileHeader JpegParseQzrHeader(ByteSpan stream);

// A raw QZR stream, described by the caller's record: a 4-byte length, and for the extended kind 4 more bytes.
struct QzrRawHeader {
    std::uint32_t streamLength = 0;
    bool extended = false;
    int options = 0;              // the extension's option byte
    std::uint32_t fieldFlags = 0; // kVideoStream, with kFirstField and kSecondField as the options say
    int samplingSet = kSetGrey;
    int componentCount = 1;
    bool fieldCoded = false;
    int width = 0;
    int height = 0;
    int frameHeight = 0;
    int quality = 0;
    std::uint64_t maskStart = 0;
};

// Fails with kBadFormat without a whole record, and with kPrematureEnd when the stream is shorter than it says.
QzrRawHeader JpegParseRawQzrHeader(ByteSpan stream, const JpegRawFormat* record);

// The size of a thumbnail block from its first three bytes: width, height and bits per pixel.
std::size_t JpegQzrThumbSize(int width, int height, int bitsPerPixel);

} // namespace vorn::jpeg
