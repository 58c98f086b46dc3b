// The prefix 00 00 01, which divides MPEG video, H.264 byte streams and program streams into units.
#pragma once

#include "codecs/h264/bitstream/start_codes.h"
#include "dicomwriter/streams/parsers/bytes.h"

namespace vorn {

inline constexpr std::size_t kStartCodeSize = h264::kStartCodePrefixSize;

// The address after the first prefix that has at least one byte behind it, or null.
const std::uint8_t* FindStartCode(const std::uint8_t* bytes, std::size_t count);

// Where a trailing 00 00 01, 00 00 or 00 begins, or null.
const std::uint8_t* FindPartialStartCode(const std::uint8_t* bytes, std::size_t count);

bool BeginsWithStartCode(ByteSpan bytes);

// The bytes from the prefix that FindStartCode finds to the end; none when there is no such prefix.
ByteSpan FromStartCode(ByteSpan bytes);

// The same for the prefix after the one that `unit` begins with.
inline ByteSpan NextUnit(ByteSpan unit)
{
    return FromStartCode(Tail(unit, kStartCodeSize));
}

} // namespace vorn
