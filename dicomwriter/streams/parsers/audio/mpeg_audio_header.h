// The frame headers of MPEG audio (ISO/IEC 11172-3 and 13818-3, 2.4.1.3) and of AAC in ADTS (ISO/IEC 13818-7, 6.2).
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"

#include <optional>

namespace vorn {

struct CMpegAudioHeader {
    static constexpr std::size_t kSize = 4;

    enum Version {
        kMpeg25 = 0,
        kMpeg2 = 2,
        kMpeg1 = 3,
    };
    enum Layer {
        kLayer1,
        kLayer2,
        kLayer3,
    };
    enum ChannelMode {
        kStereo,
        kJointStereo,
        kDualChannel,
        kSingleChannel,
    };

    // Nothing without the sync bits, or with a reserved version, layer, bitrate or sampling rate.
    static std::optional<CMpegAudioHeader> Read(std::uint32_t word);

    bool IsLowSamplingFrequency() const { return version != kMpeg1; }
    bool IsFreeFormat() const { return bitrate == 0; }
    int Channels() const { return channelMode == kSingleChannel ? 1 : 2; }
    int SamplesPerFrame() const;
    int PaddingSize() const;
    int FrameSize() const;
    void Trace() const;

    Version version;
    Layer layer;
    bool hasCrc;
    int bitrate; // bit/s
    int samplingRate;
    bool isPadded;
    bool isPrivate;
    ChannelMode channelMode;
    int modeExtension;
    bool isCopyrighted;
    bool isOriginal;
    int emphasis;
};

struct AdtsHeader {
    static constexpr std::size_t kSize = 7;
    static constexpr int kSamplesPerFrame = 1024;

    // ADTS shares the sync bits of MPEG audio and takes its reserved layer code.
    static bool IsAnnouncedBy(std::uint8_t secondByte) { return (secondByte & 0x06) == 0; }

    // Nothing with a reserved sampling rate, or a frame shorter than its header.
    static std::optional<AdtsHeader> Read(ByteSpan bytes);

    int samplingRate;
    int channelConfiguration;
    int frameSize;
};

} // namespace vorn
