/*
 * Derives the storage mode from the input and the codec settings, and the DICOM identifiers from
 * the mode. ChooseCompressionMode lets the input decide first and the settings only after that. It
 * may write to the settings, so they must be read after the call.
 */
#include "dicomwriter/compression/compression_mode.h"

namespace vorn {

const wchar_t* TransferSyntaxOf(CompressionMode mode)
{
    switch (mode) {
    case CompressionMode::Rle:
        return L"1.2.840.10008.1.2.5";
    case CompressionMode::LosslessJpeg:
        return L"1.2.840.10008.1.2.4.70";
    case CompressionMode::Jpeg:
        return L"1.2.840.10008.1.2.4.50";
    case CompressionMode::LosslessJpeg2000:
        return L"1.2.840.10008.1.2.4.90";
    case CompressionMode::Jpeg2000:
        return L"1.2.840.10008.1.2.4.91";
    case CompressionMode::Uncompressed:
        break;
    }
    // Explicit VR Little Endian, also for a value outside the enum.
    return L"1.2.840.10008.1.2.1";
}

const wchar_t* LossyMethodOf(CompressionMode mode)
{
    switch (mode) {
    case CompressionMode::Jpeg:
        return L"ISO_10918_1";
    case CompressionMode::Jpeg2000:
        return L"ISO_15444_1";
    default:
        return nullptr;
    }
}

bool ConvertsYuv(const VideoFormat& video, const MQZRCodecSettings& codec)
{
    // Only the format counts here: packed YUV with 4:2:2 stays as it is even when compression is
    // disabled.
    return IsPackedYuv(video.header) && codec.Format != MQZR_FORMAT_JPEG422;
}

CompressionMode ChooseCompressionMode(const VideoFormat& video, MQZRCodecSettings& codec)
{
    if (video.IsCompressed())
        return video.layout == PixelLayout::Jpeg ? CompressionMode::Jpeg : CompressionMode::LosslessJpeg;

    if (IsPackedYuv(video.header) && !ConvertsYuv(video, codec)) {
        // This input is compressed whatever the disabled flag says, so the flag is cleared to
        // match.
        codec.Flags = (codec.Flags | MQZR_FLAG_DO_NOT_SAVE) & ~MQZR_FLAG_DISABLED;
        if (codec.QFactor < kMinLossyQFactor)
            codec.QFactor = kDefaultJpegQFactor;
        return CompressionMode::Jpeg;
    }

    // Frames that need a palette end as Uncompressed, whichever format is set.
    const bool compress = !(codec.Flags & MQZR_FLAG_DISABLED) && !video.NeedsPalette();
    if (compress && codec.Format == MQZR_FORMAT_LOSSLESS_JPEG2000)
        return CompressionMode::LosslessJpeg2000;
    if (compress && codec.Format == MQZR_FORMAT_JPEG2000)
        return codec.QFactor == kLosslessQFactor ? CompressionMode::LosslessJpeg2000 : CompressionMode::Jpeg2000;

    // Baseline JPEG has 8 bits to a sample.
    const bool deep = video.layout == PixelLayout::Grey16;
    // Placed after the JPEG 2000 cases, which keep their quality for 16-bit grey. With JPEG444 the
    // changed quality leads to LosslessJpeg below.
    if (deep)
        codec.QFactor = kLosslessQFactor;

    switch (compress ? codec.Format : MQZR_FORMAT_UNCOMPRESSED) {
    case MQZR_FORMAT_LOSSLESS_JPEG:
        return CompressionMode::LosslessJpeg;
    case MQZR_FORMAT_JPEG444:
        return codec.QFactor == kLosslessQFactor ? CompressionMode::LosslessJpeg : CompressionMode::Jpeg;
    case MQZR_FORMAT_JPEG422:
    case MQZR_FORMAT_JPEG411:
        return deep ? CompressionMode::LosslessJpeg : CompressionMode::Jpeg;
    default:
        return CompressionMode::Uncompressed;
    }
}

} // namespace vorn
