// The DirectShow media types of MPEG audio and AAC streams, in a form that needs no platform header.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_format.h"
#include "dicomwriter/streams/parsers/audio/mpeg_audio_header.h"

namespace vorn {

// The major type is audio, the format type that of a WAVEFORMATEX, and samples have a fixed size.
struct AudioMediaType {
    // The format block's first 18 bytes.
    AudioFormat Format() const;

    std::uint32_t subtype = 0; // the format tag or FOURCC from which the subtype's GUID is made
    std::vector<std::uint8_t> formatBlock;
};

// `averageBitrate` is in bit/s.
AudioMediaType MpegAudioMediaType(const CMpegAudioHeader& header, int averageBitrate);
AudioMediaType AdtsMediaType(const AdtsHeader& header, ByteSpan extraData);

// Takes the sampling rate and the channels from `preset`.
AudioMediaType RawAacMediaType(const AudioFormat& preset, ByteSpan extraData);

} // namespace vorn
