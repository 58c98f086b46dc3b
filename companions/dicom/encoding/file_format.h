// The frame around a data set in a file (PS3.10 7.1).
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn::dicom {

inline constexpr size_t kPreambleSize = 128;
inline constexpr std::string_view kPrefix = "DICM";

// A tag and a 32-bit length.
inline constexpr size_t kItemHeaderSize = 8;

} // namespace vorn::dicom
