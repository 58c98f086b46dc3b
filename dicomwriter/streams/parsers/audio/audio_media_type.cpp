/*
 * Builds DirectShow audio format blocks from MPEG audio and AAC parameters: a WAVEFORMATEX
 * followed by bytes specific to the codec. The public functions fill an AudioFormat, and MakeType
 * joins it to the extension, so that cbSize and the block's length agree.
 */
#include "dicomwriter/streams/parsers/audio/audio_media_type.h"

#include <cstring>

namespace vorn {
namespace {

// A FOURCC keeps its first character in the lowest byte, so the bytes of the box type are turned
// round.
constexpr std::uint32_t kMp4aSubtype = __builtin_bswap32(BoxType("mp4a"));
constexpr int kMostAdtsChannels = 6;

// What MPEG1WAVEFORMAT and MPEGLAYER3WAVEFORMAT add to a WAVEFORMATEX.
#pragma pack(push, 1)
struct Mpeg1Extension {
    std::uint16_t fwHeadLayer;
    std::uint32_t dwHeadBitrate;
    std::uint16_t fwHeadMode;
    std::uint16_t fwHeadModeExt;
    std::uint16_t wHeadEmphasis;
    std::uint16_t fwHeadFlags;
    std::uint64_t timeStamp = 0;
};

// Takes 12 bytes when packed, so a Layer III format block has 18 + 12 = 30.
struct Layer3Extension {
    std::uint16_t wID = 1;
    std::uint32_t fdwFlags = 2; // padding off
    std::uint16_t nBlockSize = 0;
    std::uint16_t nFramesPerBlock = 1;
    std::uint16_t nCodecDelay = 1393;
};
#pragma pack(pop)

template <class Record>
ByteSpan BytesOf(const Record& record)
{
    // The span only points at the record, which must outlive it; a temporary lasts until the end
    // of the full expression, long enough for MakeType to copy it.
    return {reinterpret_cast<const std::uint8_t*>(&record), sizeof record};
}

AudioMediaType MakeType(std::uint32_t subtype, AudioFormat format, ByteSpan extension)
{
    format.cbSize = std::uint16_t(extension.size());
    AudioMediaType type{subtype, std::vector<std::uint8_t>(sizeof format + extension.size())};
    // The inner copy returns the position just after the 18 header bytes, where the extension
    // goes. The vector already has its full size.
    std::ranges::copy(extension, std::ranges::copy(BytesOf(format), type.formatBlock.begin()).out);
    return type;
}

std::uint16_t BlockSize(const CMpegAudioHeader& header)
{
    // Free format has no bit rate in its header from which a size could be worked out.
    if (header.IsFreeFormat())
        return 1;
    if (header.layer == CMpegAudioHeader::kLayer1)
        return header.FrameSize() - header.PaddingSize();
    // Integer division gives the size without padding: 128000 bit/s at 44100 Hz is 417.96, hence
    // 417.
    return header.bitrate * 144 / header.samplingRate;
}

std::uint16_t HeadFlags(const CMpegAudioHeader& header)
{
    constexpr int kProtectionBit = 1;
    constexpr int kOriginal = 2;
    constexpr int kCopyright = 4;
    constexpr int kPrivate = 8;
    constexpr int kMpeg1Identifier = 16;
    // The protection bit is inverted, being set when there is no CRC: an original without CRC and
    // with no other mark gives 16 + 1 + 2 = 19.
    return kMpeg1Identifier | (header.hasCrc ? 0 : kProtectionBit) | (header.isOriginal ? kOriginal : 0) |
           (header.isCopyrighted ? kCopyright : 0) | (header.isPrivate ? kPrivate : 0);
}

AudioFormat AacFormat(std::uint16_t channels, std::uint32_t samplingRate, std::uint32_t bytesPerSecond)
{
    return {.wFormatTag = wave_tag::kRawAac,
            .nChannels = channels,
            .nSamplesPerSec = samplingRate,
            .nAvgBytesPerSec = bytesPerSecond,
            .nBlockAlign = 2,
            .wBitsPerSample = 16};
}

} // namespace

AudioFormat AudioMediaType::Format() const
{
    AudioFormat format;
    // A block that is too short, such as that of a default AudioMediaType, yields a format of
    // zeros.
    if (formatBlock.size() >= sizeof format)
        std::memcpy(&format, formatBlock.data(), sizeof format);
    return format;
}

AudioMediaType MpegAudioMediaType(const CMpegAudioHeader& header, int averageBitrate)
{
    const bool isLayer3 = header.layer == CMpegAudioHeader::kLayer3;
    const AudioFormat format{.wFormatTag = isLayer3 ? wave_tag::kMpegLayer3 : wave_tag::kMpeg,
                             .nChannels = std::uint16_t(header.Channels()),
                             .nSamplesPerSec = std::uint32_t(header.samplingRate),
                             .nAvgBytesPerSec = std::uint32_t(averageBitrate / 8),
                             .nBlockAlign = BlockSize(header)};
    if (isLayer3)
        return MakeType(format.wFormatTag, format, BytesOf(Layer3Extension{.nBlockSize = format.nBlockAlign}));

    // The shifts turn header codes into one-bit flags: channel mode 3 becomes 8, and mode
    // extension 0 becomes 1. The bit rate here is that of this header, while nAvgBytesPerSec comes
    // from the average.
    const Mpeg1Extension extension{.fwHeadLayer = std::uint16_t(1 << header.layer),
                                   .dwHeadBitrate = std::uint32_t(header.bitrate),
                                   .fwHeadMode = std::uint16_t(1 << header.channelMode),
                                   .fwHeadModeExt = std::uint16_t(1 << header.modeExtension),
                                   .wHeadEmphasis = std::uint16_t(header.emphasis),
                                   .fwHeadFlags = HeadFlags(header)};
    return MakeType(format.wFormatTag, format, BytesOf(extension));
}

AudioMediaType AdtsMediaType(const AdtsHeader& header, ByteSpan extraData)
{
    // A channel configuration of 7 is described as stereo. The byte rate is derived from the
    // sampling rate, not measured: 48000 Hz gives 16000 bytes per second.
    const int channels = header.channelConfiguration <= kMostAdtsChannels ? header.channelConfiguration : 2;
    return MakeType(wave_tag::kRawAac, AacFormat(channels, header.samplingRate, header.samplingRate / 3), extraData);
}

AudioMediaType RawAacMediaType(const AudioFormat& preset, ByteSpan extraData)
{
    const std::uint32_t rate = preset.nSamplesPerSec;
    // The subtype is the FOURCC, although wFormatTag inside the block still says raw AAC.
    return MakeType(kMp4aSubtype, AacFormat(preset.nChannels, rate, 2 * rate), extraData);
}

} // namespace vorn
