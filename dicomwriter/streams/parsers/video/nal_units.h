// H.264 NAL units in their two framings: behind start codes (Annex B), and behind 16-bit lengths.
#pragma once

#include "codecs/h264/stream_info.h"
#include "dicomwriter/streams/parsers/bytes.h"

#include <vector>

namespace vorn {

// Each unit begins with its header byte.
using ParamSetArray = std::vector<std::vector<std::uint8_t>>;

// nal_unit_type with the forbidden bit, so that a damaged unit matches no type.
inline int NalType(std::uint8_t header)
{
    return header & 0x9F;
}

// With three bytes or four.
bool BeginsAsAnnexB(ByteSpan bytes);

// None of the units is empty.
std::vector<ByteSpan> SplitAnnexB(ByteSpan bytes);

// Ends at the first unit that does not fit, or is empty: that is padding, or a start code.
std::vector<ByteSpan> SplitLengthPrefixed(ByteSpan bytes);

ParamSetArray CopyUnitsOfType(const std::vector<ByteSpan>& units, h264::NaluType type);
void FreeParamSetArray(ParamSetArray& sets);

void WriteAnnexBUnit(std::vector<std::uint8_t>& out, ByteSpan unit);

// False, with nothing written, when the length does not fit in 16 bits.
bool WriteLengthPrefixedUnit(std::vector<std::uint8_t>& out, ByteSpan unit);

} // namespace vorn
