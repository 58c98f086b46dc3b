// The search for the start code prefix 00 00 01 of a byte stream (ITU-T H.264 Annex B), which MPEG video and program
// streams share. The decoder's entry points and the writer's stream parsers all search through it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

inline constexpr std::size_t kStartCodePrefixSize = 3;

// The first prefix that begins at one of `places` consecutive places from `bytes`, or null. It reads the two bytes
// after the last place as well.
const std::uint8_t* FindStartCodePrefix(const std::uint8_t* bytes, std::size_t places);

// Where a trailing 00 00 01, 00 00 or 00 of the `count` bytes begins, or null.
const std::uint8_t* FindTrailingPrefix(const std::uint8_t* bytes, std::size_t count);

} // namespace vorn::h264
