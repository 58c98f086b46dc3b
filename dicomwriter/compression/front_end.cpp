// The front end's work on frames.
#include "dicomwriter/compression/front_end.h"

#include "codecs/jpeg/jpeg.h"
#include "dicomwriter/binder/loader.h"
#include "dshow/hresult.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {
namespace {

// From this height on, a frame is taken to hold two fields of standard-definition video.
constexpr LONG kTallFrameRows = 288;

// The library has no format of its own for lossless JPEG: it is any JPEG format at quality 0.
std::int32_t LibraryFormat(const MQZRCodecSettings& settings)
{
    return settings.Format == MQZR_FORMAT_LOSSLESS_JPEG ? int{MQZR_FORMAT_JPEG444} : settings.Format;
}

// Under the tall-frame choice a frame of 480 rows gets the two-field option and one of 240 does
// not. Lossless quality rules it out in either case.
std::uint32_t LibraryOptions(const MQZRCodecSettings& settings, LONG rows)
{
    const std::uint32_t choice = settings.Flags & (MQZR_FLAG_OPTION_IF_TALL | MQZR_FLAG_OPTION_ALWAYS);
    const bool wanted =
        choice == MQZR_FLAG_OPTION_ALWAYS || (choice == MQZR_FLAG_OPTION_IF_TALL && rows >= kTallFrameRows);
    return wanted && settings.QFactor != kLosslessQFactor ? std::uint32_t{jpeg::kEncodeTwoFields} : 0;
}

// The library reads a FOURCC format from the top when its height is positive, while sources give it either sign.
BITMAPINFOHEADER LibraryHeader(BITMAPINFOHEADER header, const MQZRCodecSettings& settings)
{
    // RGB headers keep their sign, which tells the true order of the rows. For packed YUV with the
    // flip flag the height is made negative, whatever sign the source gave.
    if (header.biCompression != BI_RGB) {
        const bool flip = IsPackedYuv(header) && (settings.Flags & MQZR_FLAG_FLIP_YUV);
        header.biHeight = flip ? -std::abs(header.biHeight) : std::abs(header.biHeight);
    }
    return header;
}

// Lets the library resolve the quality on local copies, so the settings stay unchanged; 0 means
// that it is accepted.
bool IsQualityAccepted(const MQZRCodecSettings& settings, int bitsPerPixel)
{
    int quality = settings.QFactor;
    int samplingSet = 0;
    return jpeg::JpegResolveQualityFactor(LibraryFormat(settings), bitsPerPixel, quality, samplingSet, nullptr) == 0;
}

} // namespace

LONG CompressBegin(CodecContext& context, const BitmapFormat& in, const BitmapFormat& out, bool lossless)
{
    TraceFormat("\nCompressBegin()");
    RETURN_IF_FAILED(CompressQuery(context, &in, &out));
    // May change the settings, so it has to come before the quality check, which must see the
    // final ones.
    RETURN_IF_FAILED(SelectOutputCompression(context.settings, out.header.biCompression, lossless));
    // Better now than with the first frame, when the recording is under way.
    if (!IsQualityAccepted(context.settings, out.header.biBitCount))
        return ICERR_BADFORMAT;

    // A map left from an earlier run would otherwise be applied to frames that need none.
    context.indexMap.reset();
    if (in.header.biBitCount == 8 && ClassifyPalette(in.colours) == PaletteKind::Grey) {
        const auto count = std::min<std::size_t>(in.colours.size(), kPaletteSize);
        // In a grey palette red equals green and blue, so red alone is the sample: if entry 0 is
        // white, index 0 becomes 255.
        std::ranges::transform(std::span(in.colours).first(count), context.indexMap.emplace().begin(),
                               &RGBQUAD::rgbRed);
        context.convertedFrame.resize(ImageSize(in.header));
    }
    // Set only after all checks have passed, as CompressEnd takes it for the sign of a run to end.
    context.compressing = true;
    return ICERR_OK;
}

LONG Compress(const CLoader& loader, CodecContext& context, const BitmapFormat& in, const BitmapFormat& out,
              const std::uint8_t* pixels, std::vector<std::uint8_t>& buffer, ByteSpan& frame)
{
    if (context.indexMap) {
        // The size fixed by CompressBegin is also the number of source bytes read, so the pixels
        // must cover a whole frame.
        ConvertPaletteFrame(context, {pixels, context.convertedFrame.size()}, context.convertedFrame.data());
        pixels = context.convertedFrame.data();
    }
    const MQZRCodecSettings& settings = context.settings;
    const BITMAPINFOHEADER header = LibraryHeader(in.header, settings);
    const std::uint32_t options = LibraryOptions(settings, out.header.biHeight);

    // The buffer keeps the size that earlier frames needed, which saves them from repeating the
    // doubling below.
    buffer.resize(std::max<std::size_t>(buffer.size(), CompressGetSize(out)));
    for (;;) {
        // Set again for each attempt, because the library replaces the capacity with the length it
        // wrote.
        auto size = static_cast<std::uint32_t>(buffer.size());
        const int result = loader.fltSaveBuffer(pixels, &header, buffer.data(), &size, settings.QFactor, options,
                                                LibraryFormat(settings), nullptr, 0);
        // A full buffer is doubled and the frame encoded again, from 100000 to 200000 bytes and so
        // on. Above MAXLONG it gives up, and the full buffer is reported as an error. A doubling
        // thus yields at most 4294967294, which still fits the 32-bit size.
        if (result != jpeg::kOutputFull || buffer.size() > MAXLONG) {
            // Set on failure too, so the caller must look at the result before using the frame.
            frame = {buffer.data(), size};
            return MapSaveResult(result);
        }
        buffer.resize(2 * buffer.size());
    }
}

LONG CompressEnd(CodecContext& context)
{
    // A second call, or one without a successful CompressBegin, ends here and changes nothing.
    if (!context.compressing)
        return ICERR_ERROR;
    TraceFormat("\nCompressEnd()");
    context.compressing = false;
    context.indexMap.reset();
    context.convertedFrame = {};
    return ICERR_OK;
}

void ConvertPaletteFrame(const CodecContext& context, ByteSpan source, std::uint8_t* destination)
{
    // Without a map the destination is left untouched.
    if (context.indexMap)
        std::ranges::transform(source, destination, [&](std::uint8_t index) { return (*context.indexMap)[index]; });
}

LONG MapSaveResult(int libraryResult)
{
    // Both 0 and kSuccess count as success. Of the failures only lack of memory keeps its own
    // code.
    if (libraryResult == 0 || libraryResult == jpeg::kSuccess)
        return ICERR_OK;
    return libraryResult == jpeg::kOutOfMemory ? ICERR_MEMORY : ICERR_INTERNAL;
}

} // namespace vorn
