/*
 * Unpacks the bit fields of MPEG audio and ADTS frame headers and derives from them how many
 * samples and bytes a frame has. Both Read functions turn down reserved codes before they index a
 * table, so the size methods and the trace can use the fields unchecked. A bitrate index of 0 is
 * let through as free format, for which FrameSize gives no more than the padding.
 */
#include "dicomwriter/streams/parsers/audio/mpeg_audio_header.h"

#include "trace/trace.h"

#include <iterator>

namespace vorn {
namespace {

// Eleven bits, not twelve: the next one is the high bit of the version, which is 0 for MPEG 2.5.
constexpr std::uint32_t kSyncBits = 0xFFE00000;
constexpr std::uint32_t kReservedVersion = 1;
constexpr std::uint32_t kReservedLayer = 0;

// In kbit/s: MPEG-1 then the low sampling frequencies, by layer and bitrate index.
constexpr int kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// By version and sampling-rate index.
constexpr int kSamplingRates[4][3] = {{11025, 12000, 8000}, {}, {22050, 24000, 16000}, {44100, 48000, 32000}};

constexpr int kAdtsSamplingRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};

// Frames are a whole number of slots long.
int SlotSize(CMpegAudioHeader::Layer layer)
{
    return layer == CMpegAudioHeader::kLayer1 ? 4 : 1;
}

} // namespace

std::optional<CMpegAudioHeader> CMpegAudioHeader::Read(std::uint32_t word)
{
    // 0xFFFB9000, for example, has version 3, layer code 1, bitrate index 9 and rate index 0:
    // MPEG-1 Layer III at 128 kbit/s and 44100 Hz, without a CRC.
    const auto bits = [word](int lowest, int count) { return word >> lowest & ((1U << count) - 1); };
    const std::uint32_t version = bits(19, 2);
    const std::uint32_t layerCode = bits(17, 2);
    const std::uint32_t bitrateIndex = bits(12, 4);
    const std::uint32_t rateIndex = bits(10, 2);
    // The row lengths double as tests for reserved codes: bitrate index 15 and rate index 3 lie
    // just past their rows.
    if ((word & kSyncBits) != kSyncBits || version == kReservedVersion || layerCode == kReservedLayer ||
        bitrateIndex >= std::size(kBitrates[0][0]) || rateIndex >= std::size(kSamplingRates[0]))
        return std::nullopt;

    // The codes count down, so 3 becomes kLayer1 and 1 becomes kLayer3.
    const auto layer = Layer(3 - layerCode);
    return CMpegAudioHeader{
        .version = Version(version),
        .layer = layer,
        .hasCrc = bits(16, 1) == 0,
        .bitrate = 1000 * kBitrates[version == kMpeg1 ? 0 : 1][layer][bitrateIndex],
        .samplingRate = kSamplingRates[version][rateIndex],
        .isPadded = bits(9, 1) != 0,
        .isPrivate = bits(8, 1) != 0,
        .channelMode = ChannelMode(bits(6, 2)),
        .modeExtension = int(bits(4, 2)),
        .isCopyrighted = bits(3, 1) != 0,
        .isOriginal = bits(2, 1) != 0,
        .emphasis = int(bits(0, 2)),
    };
}

int CMpegAudioHeader::SamplesPerFrame() const
{
    if (layer == kLayer1)
        return 384;
    return layer == kLayer3 && IsLowSamplingFrequency() ? 576 : 1152;
}

int CMpegAudioHeader::PaddingSize() const
{
    return isPadded ? SlotSize(layer) : 0;
}

int CMpegAudioHeader::FrameSize() const
{
    const int slot = SlotSize(layer);
    return SamplesPerFrame() / (8 * slot) * bitrate / samplingRate * slot + PaddingSize();
}

void CMpegAudioHeader::Trace() const
{
    constexpr const char* kVersions[] = {"MPEG 2.5", "", "MPEG 2", "MPEG 1"};
    constexpr const char* kLayers[] = {"Layer I", "Layer II", "Layer III"};
    constexpr const char* kModes[] = {"Stereo", "Joint Stereo", "Dual Channel", "Single Channel"};
    TraceFormat("\n%s %s\n %d kbps, \n %s \n Sampling Rate %d Hz\n", kVersions[version], kLayers[layer], bitrate / 1000,
                kModes[channelMode], samplingRate);
}

std::optional<AdtsHeader> AdtsHeader::Read(ByteSpan bytes)
{
    // The sync is not checked and an overrun is not noticed here, so the caller has to find the
    // sync and supply kSize bytes first.
    FieldReader fields(bytes);
    fields.Skip(12 + 1 + 2 + 1 + 2); // sync, ID, layer, protection_absent, profile
    const std::uint32_t rateIndex = fields.Bits(4);
    fields.Skip(1); // private_bit
    const int channelConfiguration = fields.Bits(3);
    fields.Skip(4); // originality and copyright bits
    const std::uint32_t frameSize = fields.Bits(13);
    if (rateIndex >= std::size(kAdtsSamplingRates) || frameSize < kSize)
        return std::nullopt;
    return AdtsHeader{kAdtsSamplingRates[rateIndex], channelConfiguration, int(frameSize)};
}

} // namespace vorn
