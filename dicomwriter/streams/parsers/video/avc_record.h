// The "avcC" record, in which ISO files and media types carry H.264 parameter sets (ISO/IEC 14496-15, 5.3.3.1).
#pragma once

#include "dicomwriter/streams/parsers/video/nal_units.h"

#include <optional>

namespace vorn {

// Each reader appends the parameter sets to `out` behind start codes, and returns how many bytes that took.
struct AvcDecoderConfig {
    static constexpr int kDamaged = -1;

    // Looks for the box anywhere in `bytes`; 0 when there is no whole one.
    int ParseAvcCBox(ByteSpan bytes, std::vector<std::uint8_t>& out);
    int ParseAvcCRecord(ByteSpan body, std::vector<std::uint8_t>& out);
    int LengthPrefixedToAnnexB(ByteSpan bytes, std::vector<std::uint8_t>& out);
    void FreeAvcDecoderConfig();

    std::uint8_t nalLengthSize = 4;
    std::uint8_t configurationVersion = 0;
    std::uint8_t profileIndication = 0;
    std::uint8_t profileCompatibility = 0;
    std::uint8_t levelIndication = 0;
    ParamSetArray sequenceSets;
    ParamSetArray pictureSets;
};

enum SequenceHeaderKind {
    kUnknownHeader = 0,
    kAvcCHeader = 1,
    kStartCodeHeader = 2,
    kLengthPrefixedHeader = 3,
};

SequenceHeaderKind DetectSequenceHeaderKind(ByteSpan bytes);

// The address of the first occurrence of a big-endian word, or null.
const std::uint8_t* FindFourCC(ByteSpan bytes, std::uint32_t code);

// Makes an "avcC" box of the parameter sets in `header`, which may have either framing. Nothing unless there are sets
// of both kinds and the record can hold them.
std::optional<std::vector<std::uint8_t>> BuildAvcCRecord(ByteSpan header);

} // namespace vorn
