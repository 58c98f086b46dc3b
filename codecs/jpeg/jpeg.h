// The JPEG codec's public face: bitmaps in memory to JPEG (ITU-T T.81) or QZR streams and back, and the resolver that
// tells what a format code and a quality stand for. Every call has a state of its own, so any thread may make one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn::jpeg {

// The two entry points return kSuccess; everything below them returns kOk. All failures are negative.
enum Result : int {
    kSuccess = 1,
    kOk = 0,
    kOutOfMemory = -1,
    kOutputFull = -5,
    kTruncatedSegment = -7,
    kBadFormat = -9,
    kFrameMismatch = -11,
    kBadArgument = -13,
    kBadQuality = -21,
    kBadBitsPerPixel = -27,
    kNotEncoding = -30,
    kAlreadyCoding = -31,
    kPrematureEnd = -34,
    kBadTileIndex = -35,
    kBadQualityScale = -36,
    kBadCode = -37,
    kBadSamplingSet = -38, // also an unknown format code
    kBadComponentCount = -39,
    kBadPixelFormat = -40,
    kUnknownPixelFormat = -41,
    kBadImageSize = -44,
    kBadTileSize = -45,
    kBandTooSmall = -46,
    kBadSamplingFactors = -48,
    kBadQuantTable = -49,
    kBadDcTable = -50,
    kBadAcTable = -51,
    kNoData = -52,
    kNoCallback = -53,
    kBadRegion = -56,
    kBadData = -62,
    kLostSync = -806, // the data ended early, or lost step with its restart markers
    kMissingStore = -814,
    kJpegLs = -1588,
};

// With quality 0 the JPEG formats are lossless (SOF3), whatever sampling they name. Grey sources stay grey.
enum Format : int {
    kFormatDetect = 0,      // decoder: a JPEG stream or a QZR file, by its first bytes
    kFormatLossless = -1,   // a setting only: it is coded as kFormatJpeg444 with quality 0
    kFormatRawQzr = -5,     // decoder: a raw QZR stream, described by a JpegRawFormat
    kFormatJpegField = -10, // decoder: motion JPEG, which may leave its Huffman tables out
    kFormatRawQzrAlias = -20,
    kFormatQzr = 5,
    kFormatQzrAlias = 20,
    kFormatQzrAlias2 = 138,
    kFormatQzrBare = 165, // QZR coding with the example tables of T.81, and no header
    kFormatJpeg444 = 10,
    kFormatJpeg411 = 21, // luma 2x2, elsewhere called 4:2:0
    kFormatJpeg422 = 23,
    kFormatQzr444 = 11,
    kFormatQzr411 = 22,
    kFormatQzr422 = 24,
    kFormatExif422 = 98,
    kFormatExif411 = 101,
    kFormatPlain444 = 171, // 171 to 173 use the table-driven colour converters at every processor level
    kFormatPlain411 = 172,
    kFormatPlain422 = 173,
    kFormatJpegRgb = 182, // R, G, B without a colour transform
    kFormatYcck444 = 391,
    kFormatYcck411 = 392,
    kFormatYcck422 = 393,
    kFormatCmyk444 = 394,
    kFormatCmyk411 = 395,
    kFormatCmyk422 = 396,
};

// Quality divides: 2 is the finest and 255 the coarsest.
inline constexpr int kLosslessQuality = 0;
inline constexpr int kFinestQuality = 2;
inline constexpr int kCoarsestQuality = 255;
inline constexpr int kQzrPresetCount = 9; // the QZR formats also take the presets -1 to -9

enum EncodeOption : std::uint32_t {
    kEncodeNoAppSegments = 0x2000,
    kEncodeTwoFields = 0x10000,
    kEncodeVideoStream = 0x20000, // "AVI1" in place of JFIF, or a raw QZR stream
    kEncodeNoHuffmanTables = 0x40000,
    kEncodeRawOptionBit = 0x80000,
    kEncodeOptimised = 0x800000, // two passes, with Huffman tables made for the image
};

enum DecodeOption : std::uint32_t {
    kDecodeThreaded = 0x2000,
    kDecodeAcceptEarlyEnd = 0x1000000,
    kDecodeSwapFields = 0x2000000,
    kDecodeSecondField = 0x4000000,
    kDecodeFirstField = 0x8000000,
    kDecodeResetEachRow = 0x10000000, // every lossless row starts from the reset predictor
    kDecodeFirstImageOnly = 0x80000000,
};

// The layout of a BITMAPINFOHEADER. Rows are whole 32-bit words; colour pixels are blue, green, red. A positive height
// means bottom-up rows, except for "YUY2", "UYVY" and "VGRY", where it means top-down.
struct BitmapHeader {
    std::uint32_t biSize = sizeof(BitmapHeader);
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

inline constexpr std::uint32_t kFourCcYuy2 = 0x32595559;
inline constexpr std::uint32_t kFourCcUyvy = 0x59565955;
inline constexpr std::uint32_t kFourCcGrey = 0x59524756; // "VGRY"

// What a raw QZR stream does not say about itself.
struct JpegRawFormat {
    std::uint32_t size;
    std::uint32_t width;
    std::uint32_t height;
    std::uint16_t reserved;
    std::uint16_t quality;
    std::uint8_t colourFormat;
    std::uint8_t headerKind;
    std::uint8_t format;
    std::uint8_t extra;
};

// `*size` is the capacity of `output` on entry and the length of the stream on return. The top `overrideRows` lines
// of the picture come from `overridePixels`, when that is given: a bitmap of that many lines, laid out like `pixels`.
int JpegEncodeMemory(const void* pixels, const BitmapHeader* bitmap, void* output, std::uint32_t* size, int quality,
                     std::uint32_t options, int format, const void* overridePixels = nullptr, int overrideRows = 0);

// `pixels` has |height| rows of whole 32-bit words, bottom-up when the height is negative. Where the data lost step
// with its restart markers or ended early, every line is still delivered, with the lost MCUs painted in a checker
// pattern, and the answer is kLostSync, or kSuccess with kDecodeAcceptEarlyEnd. With restart markers, damage costs the
// MCUs from it to the next marker, also where it made a marker that has no place in the data; a restart marker
// written twice costs nothing.
int JpegDecodeMemory(const void* source, std::size_t length, void* pixels, int format, int width, int height,
                     int bitsPerPixel, const JpegRawFormat* rawFormat = nullptr, std::uint32_t options = 0);

// Turns `quality` into the one that is coded with, and gives the sampling set. `fieldCoded`, which may be null, tells
// whether only every second line is coded. Returns kOk, kBadQuality, kBadBitsPerPixel or kBadSamplingSet.
int JpegResolveQualityFactor(int format, int bitsPerPixel, int& quality, int& samplingSet, bool* fieldCoded);
int JpegResolveQualityForBitmap(int format, const BitmapHeader& bitmap, int quality, bool& fieldCoded);

int JpegFillRawFormatRecord(JpegRawFormat& record, int width, int height, int bitsPerPixel, int quality, int format,
                            int extra);

// The DHT segment, marker included, that motion JPEG implies: the example tables of T.81, Annex K.
std::span<const std::uint8_t> JpegStandardHuffmanSegment();

} // namespace vorn::jpeg
