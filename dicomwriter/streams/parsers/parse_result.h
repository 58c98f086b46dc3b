// What the elementary-stream parsers answer.
#pragma once

#include <cstdint>

namespace vorn {

// The numbers are those that callers on the COM side see.
enum class ParseResult : std::uint32_t {
    Found = 0,
    NotFound = 2,
    Unsupported = 5,
    NeedMore = 7,
    Failed = 0x80004005,
    OutOfMemory = 0x8007000E,
};

} // namespace vorn
