/*
 * Gives the JPEG tests something to compare with: it runs djpeg, cjpeg, jpegtran, ffmpeg and the
 * DCMTK tools on streams and images, takes streams apart at their markers, and drives the encoder
 * into layouts the tests need. Each tool call writes its input to a Scratch of its own, runs the
 * command there and reads the result file back. Segments is the base of the marker helpers, and
 * their positions hold only for the exact bytes they were taken from. EncodingState followed by
 * EncodeRows is the common path for the functions that run the encoder on a hand-made state.
 */
#include "tests/codecs/jpeg/peers.h"

#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "tests/support/scratch.h"

#include <algorithm>
#include <stdexcept>

namespace vorn::test {
namespace {

// Any text that RunTool gives back counts as a failure and becomes the exception's message, so
// commands run through here must not print in normal operation.
void RunQuietly(const std::vector<Words>& command)
{
    if (const std::string complaint = RunTool(command); !complaint.empty())
        throw std::runtime_error(complaint);
}

// Just enough of a DICOM object to carry the pixels, in the text form that dump2dcm reads.
std::string DicomDump(const Image& shape, const std::string& pixelData)
{
    const auto number = [](const char* tag, int value) {
        return std::string(tag) + " US " + std::to_string(value) + '\n';
    };
    // Samples deeper than 8 bits are stored in 16, with the high bit one below the depth: 12-bit
    // samples give 16, 12 and 11. The pixel data comes last because DICOM orders elements by tag.
    return "(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3]\n" +
           number("(0028,0002)", shape.channels) + "(0028,0004) CS " +
           (shape.channels == 3 ? "[RGB]\n" : "[MONOCHROME2]\n") + number("(0028,0006)", 0) +
           number("(0028,0010)", shape.height) + number("(0028,0011)", shape.width) +
           number("(0028,0100)", shape.bits > 8 ? 16 : 8) + number("(0028,0101)", shape.bits) +
           number("(0028,0102)", shape.bits - 1) + number("(0028,0103)", 0) + pixelData;
}

// DICOM values have an even length, so an odd one gets a zero byte at its end: 5 bytes become (5 +
// 1) / 2 * 2 = 6, and 6 stay 6.
void WritePadded(const Path& path, Bytes bytes)
{
    bytes.resize((bytes.size() + 1) / 2 * 2);
    WriteBytes(path, bytes);
}

// Raw data has no header, so `shape` supplies size, channels and depth, and only its samples are
// replaced. Too little data throws through at(); bytes left over, such as padding, are ignored.
Image FromLittleEndian(const Bytes& raw, Image shape)
{
    const std::size_t size = shape.bits > 8 ? 2 : 1;
    for (std::size_t i = 0; i < shape.samples.size(); ++i)
        shape.samples[i] = static_cast<std::uint16_t>(raw.at(size * i) | (size == 2 ? raw.at(2 * i + 1) << 8 : 0));
    return shape;
}

// The inverse of FromLittleEndian: 0x0ABC at 12 bits becomes BC 0A, while an image of up to 8 bits
// gives one byte a sample.
Bytes ToLittleEndian(const Image& image)
{
    Bytes raw;
    for (const std::uint16_t sample : image.samples) {
        raw.push_back(static_cast<std::uint8_t>(sample));
        if (image.bits > 8)
            raw.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    return raw;
}

// The part of the image in `cut`, filled out to width x height by repeating its last column and row.
Image Filled(const Image& image, const jpeg::Rect& cut, int width, int height)
{
    // The cut must not be empty, as its right and bottom edges are exclusive and the last column
    // is right - 1. With a cut from 32 to 40 and a width of 16, x = 7 reads column 39 and so does
    // every x after it.
    Image tile(width, height, image.channels, image.bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < image.channels; ++c)
                tile.At(x, y, c) =
                    image.At(std::min(cut.left + x, cut.right - 1), std::min(cut.top + y, cut.bottom - 1), c);
    return tile;
}

} // namespace

// With -nosmooth djpeg repeats chroma samples instead of interpolating them, which keeps the
// result comparable with a decoder that does the same.
Image DecodeWithDjpeg(const Bytes& stream)
{
    const Scratch scratch;
    WriteBytes(scratch / "in.jpg", stream);
    RunQuietly({"djpeg -nosmooth -pnm -outfile", scratch / "out.pnm", scratch / "in.jpg"});
    return ReadPnm(scratch / "out.pnm");
}

// Unlike DecodeWithDjpeg, accepts a run that ended with a warning, since djpeg still writes the
// picture it could recover. Any other non-zero status throws with the tool's output.
Image DecodeDamagedWithDjpeg(const Bytes& stream)
{
    const Scratch scratch;
    WriteBytes(scratch / "in.jpg", stream);
    // libjpeg's programs end with 2 after a warning.
    constexpr int kWarned = 2;
    const Outcome outcome = TryTool({"djpeg -nosmooth -pnm -outfile", scratch / "out.pnm", scratch / "in.jpg"});
    if (outcome.status != 0 && outcome.status != kWarned)
        throw std::runtime_error(outcome.output);
    return ReadPnm(scratch / "out.pnm");
}

// A three-channel shape has to be of 8 bits: rgb24 delivers one byte a sample, and
// FromLittleEndian would look for two at a greater depth.
Image DecodeWithFfmpeg(const Bytes& stream, const Image& shape)
{
    const Scratch scratch;
    WriteBytes(scratch / "in.jpg", stream);
    const char* grey = shape.bits > 8 ? "gray16le" : "gray";
    RunQuietly({"ffmpeg -v error -i", scratch / "in.jpg", "-f rawvideo -pix_fmt", shape.channels == 3 ? "rgb24" : grey,
                scratch / "out.raw"});
    return FromLittleEndian(ReadBytes(scratch / "out.raw"), shape);
}

Image DecodeWithDcmtk(const Bytes& stream, const Image& shape)
{
    const Scratch scratch;
    // 0xC3 is SOF3, the lossless frame. The transfer syntax written below has to agree with the
    // stream: 70 for lossless, 51 for the extended DCT process.
    const bool lossless = std::ranges::count(Markers(stream), 0xC3) != 0;
    WritePadded(scratch / "in.jpg", stream);
    WriteText(scratch / "dump",
              std::string("(0002,0010) UI [1.2.840.10008.1.2.4.") + (lossless ? "70]\n" : "51]\n") +
                  DicomDump(shape, "(7fe0,0010) OB (PixelSequence)\n(fffe,e000) pi (no value available)\n"
                                   "(fffe,e000) pi =in.jpg\n(fffe,e0dd) na (SequenceDelimitationItem)\n"));
    // The dump names in.jpg without a folder, hence the cd. The listing of dcmdump goes to a file,
    // as RunQuietly would take it for a complaint; by then the dump has been read and can be
    // overwritten.
    RunQuietly({"cd", scratch.Folder(),
                "&& dump2dcm dump in.dcm && dcmdjpeg +cg in.dcm out.dcm && dcmdump +W . out.dcm >dump"});
    return FromLittleEndian(ReadBytes(scratch / "out.dcm.0.raw"), shape);
}

Bytes EncodeWithCjpeg(const Image& image, const std::string& options, std::string_view scans)
{
    const Scratch scratch;
    WritePnm(scratch / "in.pnm", image);
    std::vector<Words> command{"cjpeg", options};
    // Empty `scans` leaves the scan script out, so that `options` alone decide the layout.
    if (!scans.empty()) {
        WriteText(scratch / "scans.txt", scans);
        command.insert(command.end(), {"-scans", scratch / "scans.txt"});
    }
    command.insert(command.end(), {"-outfile", scratch / "out.jpg", scratch / "in.pnm"});
    RunTool(command);
    return ReadBytes(scratch / "out.jpg");
}

Bytes EncodeWithDcmtk(const Image& image, const std::string& options)
{
    const Scratch scratch;
    WritePadded(scratch / "in.raw", ToLittleEndian(image));
    WriteText(scratch / "dump",
              DicomDump(image, image.bits > 8 ? "(7fe0,0010) OW =in.raw\n" : "(7fe0,0010) OB =in.raw\n"));
    RunTool({"cd", scratch.Folder(), "&& dump2dcm +te dump in.dcm && dcmcjpeg", options,
             "in.dcm out.dcm && dcmdump +W . out.dcm"});
    // In compressed pixel data item 0 is the offset table, so the coded stream is item 1. It may
    // carry a padding byte after its end marker.
    return ReadBytes(scratch / "out.dcm.1.raw");
}

// jpegtran rearranges the coded coefficients without quantising them again, so the result decodes
// to the same coefficients unless the options change the picture.
Bytes Transcode(const Bytes& stream, const std::string& jpegtranOptions)
{
    const Scratch scratch;
    WriteBytes(scratch / "in.jpg", stream);
    RunQuietly({"jpegtran", jpegtranOptions, "-outfile", scratch / "out.jpg", scratch / "in.jpg"});
    return ReadBytes(scratch / "out.jpg");
}

// Walks the stream byte by byte, entropy-coded data included. There 0xFF 0x00 is a stuffed byte
// and 0xFF 0xFF is fill, so neither counts as a marker, while restart markers are listed like the
// rest.
std::vector<Segment> Segments(const Bytes& stream)
{
    std::vector<Segment> segments;
    for (std::size_t at = 0; at + 1 < stream.size(); ++at) {
        const int marker = stream[at + 1];
        if (stream[at] != 0xFF || marker == 0 || marker == 0xFF)
            continue;
        segments.push_back({marker, at, {}});
        // RST0 to RST7, SOI and EOI stand alone; the others carry a length that includes its own
        // two bytes. With a length of 17 at position 2, end is 21, the body is the 15 bytes from 6
        // to 20, and the loop goes on at 21.
        if (marker < 0xD0 || marker > 0xD9) {
            const std::size_t end = at + 2 + (stream.at(at + 2) << 8 | stream.at(at + 3));
            // Addressing the last byte and adding one lets a segment end exactly at the end of the
            // stream, while a truncated one still throws through at().
            segments.back().body.assign(&stream.at(at + 3) + 1, &stream.at(end - 1) + 1);
            at = end - 1;
        }
    }
    return segments;
}

std::vector<int> Markers(const Bytes& stream)
{
    std::vector<int> markers;
    for (const Segment& segment : Segments(stream))
        markers.push_back(segment.marker);
    return markers;
}

Segment FindSegment(const Bytes& stream, int marker, int skipped)
{
    for (const Segment& segment : Segments(stream)) {
        // `skipped` goes down only on a match, so 0 finds the first such segment and 1 the second.
        if (segment.marker == marker && skipped-- == 0)
            return segment;
    }
    throw std::runtime_error("no marker " + std::to_string(marker));
}

// Overwrites without changing the length, so segment lengths and positions stay valid. The values
// must fit between `at` and the end.
Bytes Patched(Bytes bytes, std::size_t at, std::initializer_list<std::uint8_t> values)
{
    std::ranges::copy(values, bytes.begin() + std::ptrdiff_t(at));
    return bytes;
}

// Moves everything from `at` onwards, so positions found earlier must be looked up again beyond
// that point.
Bytes Inserted(Bytes bytes, std::size_t at, const Bytes& values)
{
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), values.begin(), values.end());
    return bytes;
}

// Drops every segment of this marker and puts the replacement where the first one stood; a stream
// without the marker comes back unchanged, with no replacement.
Bytes Without(const Bytes& stream, int marker, const Bytes& replacement)
{
    Bytes result;
    std::size_t from = 0;
    for (const Segment& segment : Segments(stream)) {
        if (segment.marker != marker)
            continue;
        result.insert(result.end(), stream.begin() + from, stream.begin() + segment.position);
        if (from == 0)
            result.insert(result.end(), replacement.begin(), replacement.end());
        // Four bytes are the marker and its length field, so this suits only markers that have
        // one. It also makes `from` non-zero, which keeps the replacement from going in twice.
        from = segment.position + 4 + segment.body.size();
    }
    result.insert(result.end(), stream.begin() + from, stream.end());
    return result;
}

std::unique_ptr<jpeg::JpegState> EncodingState(int samplingSet, int dialect, int width, int height, int quality)
{
    using namespace jpeg;
    std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateReset(*state, samplingSet);
    state->dialect = dialect;
    state->width = width;
    state->height = state->frameHeight = height;
    state->quality = quality;
    return state;
}

// The buffer gets its full size before it is attached, since the encoder writes straight into it,
// and is cut to the part used afterwards. That happens on failure too, so a caller can look at
// what was written.
int EncodeRows(jpeg::JpegState& state, jpeg::SourceRows rows, std::size_t capacity, Bytes& stream)
{
    stream.assign(capacity, 0);
    jpeg::JpegAttachMemoryTarget(state, stream);
    const int result = jpeg::JpegEncodeImage(state, rows);
    stream.resize(state.memory.outputHighWater);
    return result;
}

TiledStream EncodeTiled(const Image& image, int samplingSet, int tileWidth, int tileHeight, int dialect,
                        std::uint32_t flags, int quality)
{
    using namespace jpeg;
    const std::unique_ptr<JpegState> state = EncodingState(samplingSet, dialect, image.width, image.height, quality);
    state->tileWidth = tileWidth;
    state->tileHeight = tileHeight;
    state->flags |= flags;
    Bytes stream;
    // The temporary bitmap lives until this initialisation is complete, which covers the whole
    // encoding. The output has to fit into 1 MiB.
    if (const int result = EncodeRows(*state, JpegBitmap(image).Rows(), 1 << 20, stream); result != kOk)
        throw std::runtime_error("the encoder failed with " + std::to_string(result));
    return {stream, state->tiles, dialect, flags, image.width, image.height, tileWidth, tileHeight};
}

// Each tile is a complete JPEG stream of its own, laid end to end in row order. At a width of 40
// and tiles of 16 the last one covers columns 32 to 39: it is coded 8 wide, or filled out to 16
// with `fillEdges`.
TiledStream EncodeTiledWithCjpeg(const Image& image, int tileWidth, int tileHeight, const std::string& options,
                                 bool fillEdges)
{
    TiledStream tiled{{}, {}, jpeg::kDialectJpeg, 0, image.width, image.height, tileWidth, tileHeight};
    for (int top = 0; top < image.height; top += tileHeight) {
        for (int left = 0; left < image.width; left += tileWidth) {
            const jpeg::Rect cut =
                jpeg::Intersection({left, top, left + tileWidth, top + tileHeight}, {0, 0, image.width, image.height});
            const Bytes stream =
                EncodeWithCjpeg(fillEdges ? Filled(image, cut, tileWidth, tileHeight) : Crop(image, cut), options);
            // Taken before the tile is appended, when the size so far is still the tile's start.
            tiled.tiles.tileOffsets.push_back(tiled.bytes.size());
            tiled.tiles.tileLengths.push_back(stream.size());
            tiled.bytes.insert(tiled.bytes.end(), stream.begin(), stream.end());
        }
    }
    return tiled;
}

void AttachTiled(jpeg::JpegState& state, const TiledStream& stream)
{
    using namespace jpeg;
    state.dialect = stream.dialect;
    // Only these two flags pass from encoder to decoder; whatever else the stream was coded with
    // is left out, and flags already set in the state remain.
    state.flags |= stream.flags & (kContained | kTilesShareHeaders);
    state.width = stream.width;
    state.height = stream.height;
    state.tiles = stream.tiles;
}

// Nothing in JpegEncodeMemory asks for restarts, so the state is set up as it would be, with an interval.
Bytes EncodeLosslessWithRestarts(const JpegBitmap& bitmap, int interval)
{
    using namespace jpeg;
    int quality = 0;
    int samplingSet = 0;
    if (JpegResolveQualityFactor(kFormatJpeg444, bitmap.header.biBitCount, quality, samplingSet, nullptr) != kOk)
        throw std::runtime_error("no sampling for lossless coding");
    // A bitmap stored top-down has a negative biHeight, while the state needs the plain number of
    // rows.
    const std::unique_ptr<JpegState> state =
        EncodingState(samplingSet, kDialectJpeg, bitmap.header.biWidth, std::abs(bitmap.header.biHeight), 0);
    state->channelBits[0] = bitmap.header.biBitCount;
    state->flags |= kLossless;
    state->restartInterval = interval;
    state->bands.bandMemory = kUnlimited;
    Bytes output;
    // Room for four bytes a pixel and 4096 more: 100 x 50 pixels get 24096 bytes.
    if (const int result =
            EncodeRows(*state, bitmap.Rows(), std::size_t(4 * state->width * state->height + 4096), output);
        result != kOk)
        throw std::runtime_error("the encoder failed with " + std::to_string(result));
    return output;
}

// Builds a non-interleaved lossless stream in the order SOI, Huffman tables, SOF3, three scans,
// EOI. Channel c becomes component c + 1, and the tables of the first grey stream serve all three
// scans.
Bytes LosslessScanPerComponent(const Image& colour)
{
    using namespace jpeg;
    // Grey streams of the same tables, one for each component, give the scans.
    Bytes stream = {0xFF, kSoi};
    std::vector<Bytes> scans;
    for (int c = 0; c < 3; ++c) {
        Image grey(colour.width, colour.height, 1);
        for (int y = 0; y < colour.height; ++y) {
            for (int x = 0; x < colour.width; ++x)
                grey.At(x, y) = colour.At(x, y, c);
        }
        const Bytes coded = JpegBitmap(grey).Encode(kFormatJpeg444, kLosslessQuality);
        const Segment scan = FindSegment(coded, kSos);
        const std::size_t data = scan.position + 4 + scan.body.size();
        // The scan header's length of 8 is 2 for itself, 1 for the component count, 2 for the
        // component and its table, and 3 for the closing parameters, which are copied from the
        // grey scan so that the predictor stays the same.
        Bytes part = {0xFF, kSos, 0, 8, 1, static_cast<std::uint8_t>(c + 1), 0x00};
        part.insert(part.end(), scan.body.end() - 3, scan.body.end());
        // The last two bytes are the grey stream's own EOI, which must not end the combined stream
        // early.
        part.insert(part.end(), coded.begin() + data, coded.end() - 2);
        scans.push_back(part);
        if (c == 0) {
            const Segment tables = FindSegment(coded, kDht);
            stream.insert(stream.end(), coded.begin() + tables.position,
                          coded.begin() + tables.position + 4 + tables.body.size());
        }
    }
    const auto high = [](int value) { return static_cast<std::uint8_t>(value >> 8); };
    const auto low = [](int value) { return static_cast<std::uint8_t>(value); };
    // The length of 17 is 8 bytes of fixed fields and 3 for each component: its number, 1x1
    // sampling and quantisation table 0. Sizes go high byte first, so a height of 300 is 0x01
    // 0x2C.
    const Bytes frame = {0xFF,
                         kSof3,
                         0,
                         17,
                         8,
                         high(colour.height),
                         low(colour.height),
                         high(colour.width),
                         low(colour.width),
                         3,
                         1,
                         0x11,
                         0,
                         2,
                         0x11,
                         0,
                         3,
                         0x11,
                         0};
    stream.insert(stream.end(), frame.begin(), frame.end());
    for (const Bytes& scan : scans)
        stream.insert(stream.end(), scan.begin(), scan.end());
    stream.insert(stream.end(), {0xFF, kEoi});
    return stream;
}

Bytes TextBytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Picks rows from `first` in steps of `step`, which must not be 0. In an image 5 high, first 1 and
// step 2 give rows 1 and 3; first 4 and step -1 turn it upside down. A start outside the image
// gives a height of 0.
Image Lines(const Image& image, int first, int step)
{
    Image lines(image.width, 0, image.channels, image.bits);
    for (int y = first; y >= 0 && y < image.height; y += step, ++lines.height) {
        const auto row = image.samples.begin() + y * image.width * image.channels;
        lines.samples.insert(lines.samples.end(), row, row + image.width * image.channels);
    }
    return lines;
}

} // namespace vorn::test
