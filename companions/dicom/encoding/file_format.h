// The frame around a data set in a file (PS3.10 7.1).
#pragma once

#include "companions/dicom/bytes.h"
#include "companions/dicom/standard/tags.h"

#include <cstddef>
#include <string_view>

namespace vorn::dicom {

inline constexpr size_t kPreambleSize = 128;
inline constexpr std::string_view kPrefix = "DICM";

// A tag and a 32-bit length.
inline constexpr size_t kItemHeaderSize = 8;

// An item or delimiter header: a tag and a 32-bit length, without VR (PS3.5 7.5).
inline Bytes ItemMarker(Tag tag, uint32_t length)
{
    Bytes marker;
    AppendNumber(marker, SwapHalves(tag));
    AppendNumber(marker, length);
    return marker;
}

} // namespace vorn::dicom
