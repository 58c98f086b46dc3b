// The records through which decoded frames reach the caller.
#pragma once

#include <cstdint>

namespace vorn::h264 {

enum FrameFlags : std::uint32_t {
    kFrameNoCopy = 1,  // deliver the frame without its samples
    kFrameSkipped = 2, // read the slice headers only
};

enum PictureCodingType : std::uint32_t {
    kCodingTypeI = 1,
    kCodingTypeP = 2,
    kCodingTypeB = 3,
};

// Travels with a picture from its first slice to its output. The other ten words are the caller's own.
struct H264FrameInfo {
    std::uint32_t callerHead[6] = {};
    std::uint32_t frameFlags = 0;
    std::uint32_t codingType = 0;
    std::uint32_t callerTail[4] = {};
};

// Frames are written whole, uncropped, as three planes without padding.
struct H264OutputDescriptor {
    std::uint8_t* luma = nullptr;
    std::uint8_t* cb = nullptr;
    std::uint8_t* cr = nullptr;
    std::int32_t poc = 0;                // out
    std::int32_t width = 0;              // must be that of the coded frame
    std::int32_t rows = 0;               // the luma rows written when lines are doubled
    std::int32_t height = 0;             // rounded up to whole macroblocks, the rows that a plain copy may fill
    H264FrameInfo frameInfo;             // out
    std::uint32_t lineDoublingShift = 0; // not 0: each line is followed by its average with the next
};

} // namespace vorn::h264
