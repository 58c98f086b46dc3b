// The front end's negotiation of formats.
#include "dicomwriter/compression/front_end.h"

#include "codecs/jpeg/jpeg.h"
#include "trace/system/seams.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr DWORD kOwnFormat = FourCc("VORN");
constexpr DWORD kSmallestFrameRoom = 1000;
constexpr std::int32_t kDefaultPresetQFactor = -5;

// 0 for a compression that the front end does not produce.
DWORD OutputHeaderSize(DWORD compression)
{
    switch (compression) {
    case kMotionJpeg:
        return sizeof(BITMAPINFOHEADER) + sizeof(BitmapFormat::jpegInfo);
    case kOwnFormat:
        return 60;
    case FourCc("dmb1"):
    case FourCc("jpeg"):
    case kJpeg:
    case kLosslessJpeg:
        return sizeof(BITMAPINFOHEADER);
    default:
        return 0;
    }
}

DWORD OutputCompression(std::int32_t format)
{
    if (format == MQZR_FORMAT_LOSSLESS_JPEG)
        return kLosslessJpeg;
    return format == MQZR_FORMAT_VORN ? kOwnFormat : kMotionJpeg;
}

WORD OutputBitCount(const BITMAPINFOHEADER& in)
{
    return IsPackedYuv(in) || in.biBitCount == 32 ? 24 : in.biBitCount;
}

bool IsKnownInput(const BITMAPINFOHEADER& in)
{
    const WORD bits = in.biBitCount;
    return (bits == 8 || bits == 12 || bits == 16 || bits == 24 || bits == 32) &&
           (in.biCompression == BI_RGB || in.biCompression == kFourCcGrey || IsPackedYuv(in));
}

// Packed YUV has only a lossy coder, and 16-bit grey only a lossless one.
bool CanCompress(const BitmapFormat& in, std::int32_t factor)
{
    const WORD bits = in.header.biBitCount;
    if (IsPackedYuv(in.header))
        return bits == 16 && factor != kLosslessQFactor;
    if (in.header.biCompression == kFourCcGrey)
        return bits == 12 || (bits == 16 && factor == kLosslessQFactor);
    return bits == 8 ? ClassifyPalette(in.colours) != PaletteKind::Colour : bits >= 24;
}

bool CanProduce(const BITMAPINFOHEADER& in, const BitmapFormat& format)
{
    const BITMAPINFOHEADER& out = format.header;
    const DWORD headerSize = OutputHeaderSize(out.biCompression);
    return headerSize != 0 && out.biSize == headerSize && out.biWidth == in.biWidth &&
           out.biHeight == std::abs(in.biHeight) &&
           (out.biBitCount == in.biBitCount || out.biBitCount == OutputBitCount(in)) &&
           (out.biBitCount != 8 || ClassifyPalette(format.colours) == PaletteKind::GreyRamp);
}

std::array<DWORD, 6> JpegInfo(std::int32_t format)
{
    constexpr DWORD kSize = sizeof(BitmapFormat::jpegInfo);
    constexpr DWORD kBaselineProcess = 0;
    constexpr DWORD kYCbCr = 2;
    constexpr DWORD kBitsPerSample = 8;
    const DWORD horizontalSubsampling = format == MQZR_FORMAT_JPEG444 ? 1 : 2;
    const DWORD verticalSubsampling = format == MQZR_FORMAT_JPEG411 ? 2 : 1;
    return {kSize, kBaselineProcess, kYCbCr, kBitsPerSample, horizontalSubsampling, verticalSubsampling};
}

void SelectJpeg(MQZRCodecSettings& settings, std::int32_t format, bool lossless)
{
    settings.Format = format;
    if (settings.QFactor < 0) {
        int samplingSet = 0;
        bool oneField = false;
        jpeg::JpegResolveQualityFactor(MQZR_FORMAT_VORN, 24, settings.QFactor, samplingSet, &oneField);
    }
    if (settings.QFactor == kLosslessQFactor && !lossless)
        settings.QFactor = kMinLossyQFactor;
}

} // namespace

LONG CompressQuery(const CodecContext& context, const BitmapFormat* in, const BitmapFormat* out)
{
    if (context.settings.Flags & MQZR_FLAG_DISABLED) {
        TraceFormat("\nCompression disabled - return");
        return ICERR_UNSUPPORTED;
    }
    if (!in) {
        TraceFormat("\nCompressQuery(NULL,%s) failed", out ? "lpbiOut" : "NULL");
        return ICERR_BADFORMAT;
    }
    const BITMAPINFOHEADER& header = in->header;
    if (!IsKnownInput(header)) {
        TraceFormat("\nCompressQuery(%4.4s,%dbit,%s) failed",
                    header.biCompression == BI_RGB ? "RGB" : reinterpret_cast<const char*>(&header.biCompression),
                    header.biBitCount, out ? "lpbiOut" : "");
        return ICERR_BADFORMAT;
    }
    return CanCompress(*in, context.settings.QFactor) && (!out || CanProduce(header, *out)) ? ICERR_OK
                                                                                            : ICERR_BADFORMAT;
}

LONG CompressGetFormat(const CodecContext& context, const BitmapFormat* in, BitmapFormat* out)
{
    if (const LONG result = CompressQuery(context, in, nullptr); result != ICERR_OK)
        return result;

    BitmapFormat format;
    BITMAPINFOHEADER& header = format.header = in->header;
    header.biCompression = OutputCompression(context.settings.Format);
    header.biSize = OutputHeaderSize(header.biCompression);
    header.biHeight = std::abs(header.biHeight);
    header.biBitCount = OutputBitCount(in->header);
    header.biSizeImage = CompressGetSize(format);
    if (header.biCompression == kMotionJpeg)
        format.jpegInfo = JpegInfo(context.settings.Format);
    if (header.biBitCount == 8) {
        format.colours = GreyRamp();
        header.biClrUsed = kPaletteSize;
    }

    if (!out)
        return static_cast<LONG>(header.biSize + format.colours.size() * sizeof(RGBQUAD));
    *out = std::move(format);
    return ICERR_OK;
}

DWORD CompressGetSize(const BitmapFormat& out)
{
    return static_cast<DWORD>(std::clamp<std::uint64_t>(2ULL * ImageSize(out.header), kSmallestFrameRoom, MAXLONG));
}

LONG SelectOutputCompression(MQZRCodecSettings& settings, DWORD compression, bool lossless)
{
    switch (compression) {
    case kMotionJpeg:
    case kJpeg:
    case FourCc("dmb1"): {
        const bool namesSampling = settings.Format != MQZR_FORMAT_VORN && settings.Format != MQZR_FORMAT_LOSSLESS_JPEG;
        SelectJpeg(settings, namesSampling ? settings.Format : MQZR_FORMAT_JPEG422, lossless);
        return ICERR_OK;
    }
    case FourCc("VJ11"):
        SelectJpeg(settings, MQZR_FORMAT_JPEG411, lossless);
        return ICERR_OK;
    case FourCc("VJ22"):
        SelectJpeg(settings, MQZR_FORMAT_JPEG422, lossless);
        return ICERR_OK;
    case FourCc("VJ44"):
        SelectJpeg(settings, MQZR_FORMAT_JPEG444, lossless);
        return ICERR_OK;
    case kLosslessJpeg:
        settings.Format = MQZR_FORMAT_LOSSLESS_JPEG;
        settings.QFactor = kLosslessQFactor;
        return ICERR_OK;
    case kOwnFormat:
        settings.Format = MQZR_FORMAT_VORN;
        if (settings.QFactor == kLosslessQFactor)
            settings.QFactor = kDefaultPresetQFactor;
        return ICERR_OK;
    default:
        DebuggerOutput("MQZR Codec - unrecognized output format!\r\n");
        return ICERR_UNSUPPORTED;
    }
}

std::vector<RGBQUAD> GreyRamp()
{
    std::vector<RGBQUAD> ramp(kPaletteSize);
    for (int index = 0; index < kPaletteSize; ++index) {
        const auto grey = static_cast<BYTE>(index);
        ramp[index] = {grey, grey, grey, 0};
    }
    return ramp;
}

} // namespace vorn
