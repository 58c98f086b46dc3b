// JpegEncodeMemory: turns a bitmap, a format code and options into a request, and codes the frame or its two fields.
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/encoder/encoder.h"
#include "codecs/jpeg/io/record_builder.h"

namespace vorn::jpeg {
namespace {

using Lines = std::vector<const std::uint8_t*>;

bool IsYuv(const BitmapHeader& bitmap)
{
    return bitmap.biCompression == kFourCcYuy2 || bitmap.biCompression == kFourCcUyvy;
}

bool IsBottomUp(const BitmapHeader& bitmap)
{
    // The whole || is the condition of ?:, so packed YUV and the grey code read the sign the other
    // way round: a height of -480 is bottom-up for them, 480 for every other bitmap.
    return IsYuv(bitmap) || bitmap.biCompression == kFourCcGrey ? bitmap.biHeight <= 0 : bitmap.biHeight > 0;
}

bool IsExif(int format)
{
    return format == kFormatExif422 || format == kFormatExif411;
}

// Packed YUV counts as the colour picture that it stands for.
int CheckedDepth(const BitmapHeader& bitmap, int quality, int format)
{
    const int depth = IsYuv(bitmap) ? 24 : bitmap.biBitCount;
    // Packed YUV arrives here as 24, so it passes at any quality. A true 16-bit bitmap at a lossy
    // quality gets kBadQuality, ahead of the depth list that would accept it.
    Require(depth != 16 || quality == kLosslessQuality, kBadQuality);
    Require(depth == 8 || depth == 12 || depth == 16 || depth == 24 || depth == 32, kBadBitsPerPixel);
    Require(!IsExif(format) || depth == 8 || depth == 24, kBadBitsPerPixel);
    Require(!IsYuv(bitmap) || (bitmap.biBitCount == 16 && format != kFormatJpegRgb), kBadBitsPerPixel);
    return depth;
}

void ApplyFormat(JpegState& state, int format)
{
    state.dialect = kDialectJpeg;
    switch (format) {
    case kFormatJpeg444:
    case kFormatJpeg411:
    case kFormatJpeg422:
        break;
    case kFormatExif422:
    case kFormatExif411:
        state.flags |= kExif;
        break;
    case kFormatPlain444:
    case kFormatPlain411:
    case kFormatPlain422:
        state.flags |= kPlainConverters;
        break;
    case kFormatJpegRgb:
        state.flags |= kStoredAsRgb;
        break;
    case kFormatYcck444:
    case kFormatYcck411:
    case kFormatYcck422:
        state.flags2 |= kYcck;
        break;
    case kFormatQzrBare:
        state.flags |= kExampleTables;
        [[fallthrough]];
    // Any code not listed above ends up in this dialect, so a new JPEG format needs a case of its
    // own.
    default:
        state.dialect = kDialectQzr;
    }
}

void ApplyOptions(JpegState& state, std::uint32_t options, int format)
{
    const bool mainQzrFormat = format == kFormatQzr || format == kFormatQzrAlias;
    if (options & kEncodeNoAppSegments)
        state.flags |= kNoAppSegments;
    // When the quality lookup has already chosen field coding, this option adds nothing. Otherwise
    // the main QZR formats take both fields in one pass, while kFirstField makes
    // JpegEncodeMemoryTuned run a second pass for the other field.
    if ((options & kEncodeTwoFields) && !state.fieldCoded)
        state.flags |= mainQzrFormat ? kBothFields : kFirstField;
    if (options & kEncodeVideoStream)
        state.flags |= mainQzrFormat ? kVideoStream | kExampleTables : kVideoStream;
    if (options & kEncodeNoHuffmanTables)
        state.flags |= kNoHuffmanTables;
    if (options & kEncodeRawOptionBit)
        state.rawOptions = 1;
    if (options & kEncodeOptimised)
        state.flags2 |= kOptimiseTables;
}

int DotsPerInch(std::int32_t dotsPerMetre)
{
    // Rounds to the nearest at 0.0254 metres to the inch: 2835 gives (720090 + 5000) / 10000,
    // which is 72. The product needs 64 bits because a large density times 254 overflows an int;
    // negative densities count as 0.
    return static_cast<int>((std::int64_t{std::max(dotsPerMetre, 0)} * 254 + 5000) / 10000);
}

void DescribeSource(JpegState& state, const BitmapHeader& bitmap)
{
    state.densityUnits = kDotsPerInch;
    state.xDensity = DotsPerInch(bitmap.biXPelsPerMeter);
    state.yDensity = DotsPerInch(bitmap.biYPelsPerMeter);
    if (IsYuv(bitmap))
        state.requestedPixelFormat = bitmap.biCompression == kFourCcYuy2 ? kPixelYuy2 : kPixelUyvy;

    // At 16 bits or fewer the whole pixel is described as one channel, packed YUV included; above
    // that there are three of 8 bits, and only 32 adds alpha.
    const bool grey = bitmap.biBitCount <= 16;
    state.channelBits[0] = grey ? bitmap.biBitCount : 8;
    state.channelBits[1] = state.channelBits[2] = grey ? 0 : 8;
    state.channelBits[kAlphaChannel] = bitmap.biBitCount == 32 ? 8 : 0;
}

void FillRequest(JpegState& state, const BitmapHeader& bitmap, int quality, std::uint32_t options, int format)
{
    // Widened before abs, because the lowest 32-bit height has no positive counterpart in an int.
    const std::int64_t height = std::abs(std::int64_t{bitmap.biHeight});
    int samplingSet = 0;
    bool fieldCoded = false;
    // Comes before the reset, which needs the sampling set found here. For heights that cannot be
    // coded as a field the pointer is null, so fieldCoded stays false.
    Check(JpegResolveQualityFactor(format, CheckedDepth(bitmap, quality, format), quality, samplingSet,
                                   MayCodeAsField(height) ? &fieldCoded : nullptr));
    Require(bitmap.biWidth > 0 && bitmap.biWidth <= kMaxDimension && height > 0 && height <= kMaxDimension,
            kBadImageSize);

    JpegStateReset(state, samplingSet);
    state.width = bitmap.biWidth;
    state.frameHeight = static_cast<int>(height);
    state.quality = quality;
    state.fieldCoded = fieldCoded;
    DescribeSource(state, bitmap);
    ApplyFormat(state, format);
    ApplyOptions(state, options, format);
    if (quality == kLosslessQuality) {
        // Lossless coding has no colour transform to make the YCCK inks with, nor a sampling of packed YUV: those
        // formats refuse quality 0 rather than code something else under their name.
        Require(state.dialect == kDialectJpeg && !state.Has(kYcck) && !IsYuv(bitmap), kBadQuality);
        state.flags |= kLossless;
    }
}

Lines FrameLines(const JpegState& state, const BitmapHeader& bitmap, const void* pixels, const void* overridePixels,
                 int overrideRows)
{
    // The stride comes from biBitCount and not from the checked depth, since packed YUV counts as
    // 24 bits there but takes 16 in memory.
    const std::size_t stride = BitmapStride(state.width, bitmap.biBitCount);
    Lines lines =
        JpegBuildRowPointers(static_cast<const std::uint8_t*>(pixels), state.frameHeight, stride, IsBottomUp(bitmap));
    // The override replaces the first overrideRows entries and shares the bitmap's stride and row
    // order. Clamping makes a negative count replace none and one beyond the frame height replace
    // all.
    if (overridePixels) {
        JpegFillRowPointers(std::span(lines).first(std::clamp(overrideRows, 0, state.frameHeight)),
                            static_cast<const std::uint8_t*>(overridePixels), stride, IsBottomUp(bitmap));
    }
    return lines;
}

// Pads the image to whole eight bytes, and records its size with and without that in the "AVI1" segment.
void CompleteAvi1(JpegState& state)
{
    constexpr int kSizesOffset = 6;
    constexpr std::uint64_t kAlignment = 8;
    JpegOutput& output = state.output;
    const std::uint64_t size = JpegOutputPosition(output);
    // The outer remainder keeps an already aligned size unpadded: 1001 bytes get 7 more and are
    // recorded as 1008 and 1001, while 1008 bytes get none.
    const std::vector<std::uint8_t> padding((kAlignment - size % kAlignment) % kAlignment, kMarkerPrefix);
    JpegPutBytes(output, padding);
    JpegOutputSync(output, state.encoder.work.avi1Position + kSizesOffset);
    JpegPutBytes(output, RecordBuilder().Big32(size + padding.size()).Big32(size));
    JpegOutputRefill(output);
}

// The processor level rounds as its kernels do; a progressive script stores the coefficients and codes its scans
// from there.
void ApplyTuning(JpegState& state, const JpegEncodeTuning& tuning)
{
    state.simdLevel = tuning.simdLevel;
    if (tuning.progressiveScans != kSequential && !state.Has(kLossless)) {
        state.flags |= kProgressive;
        state.progressiveDisplay = tuning.progressiveScans;
    }
    // Runs last, so it can change what the request and the tuning have set; the row pointers are
    // built afterwards from the state's width and frameHeight.
    if (tuning.adjust)
        tuning.adjust(state);
}

// Returns the number of bytes written.
std::size_t EncodeImage(JpegState& state, const Lines& frame, std::span<std::uint8_t> target)
{
    const Lines rows = JpegFieldRows(frame, state.fieldCoded ? kFirstField : state.Fields());
    state.height = static_cast<int>(rows.size());
    state.bands = {};
    state.bands.bandMemory = kUnlimited;
    JpegAttachMemoryTarget(state, target);
    Check(JpegEncodeImage(state, rows));
    if (state.encoder.work.avi1Position != kEndOfStream)
        CompleteAvi1(state);
    // The high-water mark and not the position, which CompleteAvi1 has moved back to the segment
    // near the start.
    return state.memory.outputHighWater;
}

} // namespace

int JpegEncodeMemoryTuned(const JpegEncodeTuning& tuning, const void* pixels, const BitmapHeader* bitmap, void* output,
                          std::uint32_t* size, int quality, std::uint32_t options, int format,
                          const void* overridePixels, int overrideRows)
{
    // *size is the target's capacity on entry and is overwritten only in the last step, so a
    // failed call leaves it as the caller set it.
    const int result = Guarded([&] {
        Require(pixels && bitmap && output && size, kBadArgument);
        const std::unique_ptr<JpegState> state = JpegStateAlloc();
        Require(state != nullptr, kOutOfMemory);
        FillRequest(*state, *bitmap, quality, options, format);
        ApplyTuning(*state, tuning);
        const Lines frame = FrameLines(*state, *bitmap, pixels, overridePixels, overrideRows);

        const std::span target(static_cast<std::uint8_t*>(output), *size);
        std::size_t written = EncodeImage(*state, frame, target);
        // The toggle swaps the first field's flag for the second's, and the second field is
        // written straight behind the first, in what remains of the target.
        if (state->Fields() == kFirstField) {
            state->flags ^= kBothFields;
            written += EncodeImage(*state, frame, target.subspan(written));
        }
        *size = static_cast<std::uint32_t>(written);
    });
    return result == kOk ? kSuccess : result;
}

} // namespace vorn::jpeg

namespace vorn::jpeg {

int JpegEncodeMemory(const void* pixels, const BitmapHeader* bitmap, void* output, std::uint32_t* size, int quality,
                     std::uint32_t options, int format, const void* overridePixels, int overrideRows)
{
    // The tuning's own defaults apply here; the other arguments pass through unchanged, so checks
    // and result codes are those of JpegEncodeMemoryTuned.
    return JpegEncodeMemoryTuned({}, pixels, bitmap, output, size, quality, options, format, overridePixels,
                                 overrideRows);
}

} // namespace vorn::jpeg
