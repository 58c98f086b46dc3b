// Other programs' JPEG coders, and a look into a stream's marker segments.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"
#include "tests/codecs/jpeg/bitmap.h"
#include "tests/support/checkers.h"

#include <memory>

namespace vorn::test {

// Each throws when its program complains, even with a warning.
Image DecodeWithDjpeg(const Bytes& stream);
// What djpeg makes of a damaged stream, about which it warns.
Image DecodeDamagedWithDjpeg(const Bytes& stream);
Image DecodeWithFfmpeg(const Bytes& stream, const Image& shape);
Image DecodeWithDcmtk(const Bytes& stream, const Image& shape); // lossless and 12-bit streams

// `scans`, when given, is the text of the scan script that cjpeg is to follow.
Bytes EncodeWithCjpeg(const Image& image, const std::string& options, std::string_view scans = {});
Bytes EncodeWithDcmtk(const Image& image, const std::string& options);
Bytes Transcode(const Bytes& stream, const std::string& jpegtranOptions);

struct Segment {
    int marker;
    std::size_t position; // of its 0xFF
    Bytes body;
};

// Every marker of a stream, those within its scans included.
std::vector<Segment> Segments(const Bytes& stream);
std::vector<int> Markers(const Bytes& stream);
Segment FindSegment(const Bytes& stream, int marker, int skipped = 0);

// Bytes of a stream, some replaced, or some put in at `at`.
Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values);
Bytes Inserted(Bytes bytes, std::size_t at, const Bytes& values);

// The stream without its segments of `marker`, and with `replacement` where the first of them was.
Bytes Without(const Bytes& stream, int marker, const Bytes& replacement = {});

// A state that codes a `width` x `height` image of the sampling set in the dialect, as the frame driver is given one.
std::unique_ptr<jpeg::JpegState> EncodingState(int samplingSet, int dialect, int width, int height, int quality);

// Codes `rows` with `state` into `stream`, made `capacity` bytes long first and cut to what was written; the encoder's
// result.
int EncodeRows(jpeg::JpegState& state, jpeg::SourceRows rows, std::size_t capacity, Bytes& stream);

// Nothing in JpegEncodeMemory asks for restarts: a lossless stream of our own encoder with that interval.
Bytes EncodeLosslessWithRestarts(const JpegBitmap& bitmap, int interval);

// A lossless colour stream of our own encoder, whose frame codes each component in a scan of its own, red first.
Bytes LosslessScanPerComponent(const Image& colour);

// A tiled image of our own encoder as a container holds it: the stream, the container's list of where each tile lies,
// and what the container tells the decoder.
struct TiledStream {
    Bytes bytes;
    jpeg::TileList tiles;
    int dialect;
    std::uint32_t flags; // of the encoder, and so of the container that tells the decoder
    int width;
    int height;
    int tileWidth;
    int tileHeight;
};

TiledStream EncodeTiled(const Image& image, int samplingSet, int tileWidth, int tileHeight, int dialect,
                        std::uint32_t flags, int quality = 6);

// Tiles that cjpeg codes with `options`, one stream each with its own headers (our encoder writes no progressive
// tiles). An edge tile is cut to the image, or with `fillEdges` filled out to the whole tile by its last samples.
TiledStream EncodeTiledWithCjpeg(const Image& image, int tileWidth, int tileHeight, const std::string& options,
                                 bool fillEdges = false);

// Sets a decoder up as the container of the stream would: the list, the whole image's size and the dialect.
void AttachTiled(jpeg::JpegState& state, const TiledStream& stream);

Bytes TextBytes(std::string_view text);
Image Lines(const Image& image, int first, int step);

} // namespace vorn::test
