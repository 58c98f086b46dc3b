// The audio that MPEG streams carry as private data: AC-3 (ATSC A/52, 5.3) and the linear PCM of DVDs.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_format.h"
#include "dicomwriter/streams/parsers/bytes.h"
#include "dicomwriter/streams/parsers/parse_result.h"

#include <optional>

namespace vorn {

struct Ac3Info {
    static constexpr int kAbsent = -1;

    int fscod = 0;
    int frmsizecod = 0;
    int bsid = 0;
    int bsmod = 0;
    int acmod = 0;
    int cmixlev = kAbsent;
    int surmixlev = kAbsent;
    int dsurmod = kAbsent;
    int lfeon = 0;
};

struct LpcmHeader {
    bool emphasis = false;
    bool mute = false;
    int frameNumber = 0;
    int quantization = 0;
    int frequencyCode = 0;
    int channels = 0;
    int dynamicRange = 0;
};

// The readers give nothing for a header that is cut short or holds a reserved value. An AC-3 frame begins at its sync
// word.
std::optional<Ac3Info> ReadAc3Info(ByteSpan frame);
std::optional<LpcmHeader> ReadLpcmHeader(ByteSpan bytes);

// Moves `data` to the first sync word, or to its end, and reads the header there.
std::optional<Ac3Info> FindAc3Header(ByteSpan& data);

AudioFormat Ac3ToWaveFormat(const Ac3Info& info);
AudioFormat LpcmToWaveFormat(const LpcmHeader& header);

// Reads the format of a private stream's payload, and moves `data` to the header that told it. `substream` is set when
// the payload begins with the identifier of an AC-3 or LPCM substream; any other payload is searched for AC-3.
ParseResult GetAudioHeader(AudioFormat& format, ByteSpan& data, std::uint8_t& substream);

} // namespace vorn
