// The JPEG 2000 encoder: one frame in, one ISO/IEC 15444-1 code stream out (no file-format boxes). A call runs on the
// caller's thread and shares nothing with other calls.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::j2k {

enum J2KResult : std::int32_t {
    kSuccess = 1,
    kOutOfMemory = -1,
    kUnexpectedFailure = -149,
    kBadStructure = -533, // a stream that cannot be written, for one because it does not fit; a damaged header
    kNotACodestream = -534,
    kBadParameter = -536,
    kUnreadable = -539,
    kBadBitDepth = -540,
    kNullPointer = -814,
};

// One frame, and how to code it. The depth selects the layout of the rows:
//
//    8  grey, a byte to a pixel                         bottom row first
//   24  colour, the bytes B, G, R                       bottom row first
//   12  grey, two pixels in three bytes, low bits first top row first
//   16  grey, little-endian words                       top row first
struct J2KImageDesc {
    std::uint32_t RecordSize = sizeof(J2KImageDesc);
    std::uint32_t Reserved1 = 0;
    std::uint32_t Lossless = 0;        // only the low byte counts
    std::uint32_t ColourTransform = 0; // likewise; without effect on grey frames
    std::int32_t Length = 0;           // in: the byte target of lossy coding; out: the bytes written
    std::int32_t Stride = 0;           // bytes from one row to the next
    std::int32_t BitsPerPixel = 0;
    std::uint32_t Reserved2[2] = {};
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint32_t Reserved3[2] = {};
    // The size of the output buffer; nothing is written beyond it. Word 14 of the record, which the writer leaves 0
    // and the encoder would otherwise not read: without it the stream would run past the end of a short buffer.
    std::uint32_t Capacity = 0;
    std::uint32_t Reserved4 = 0;
};
static_assert(sizeof(J2KImageDesc) == 60);

// A capacity in which every frame so described fits, whatever it shows. Set the byte target first.
std::uint32_t J2KSafeCapacity(const J2KImageDesc& desc);

// Codes the frame into `output`. A lossy stream stays within the byte target, which counts as at least 450. A null
// pointer is refused with kNullPointer, a stride shorter than a row with kBadParameter, and a stream that would not
// fit the capacity with kBadStructure; nothing is written through a null pointer or beyond the capacity.
//
// The top `overrideCount` rows of the picture are taken from `overrideRows` instead, top row first at any depth.
J2KResult J2KCompressImage(const std::uint8_t* pixels, std::uint8_t* output, J2KImageDesc* desc,
                           const std::uint8_t* overrideRows = nullptr, std::int32_t overrideCount = 0) noexcept;

} // namespace vorn::j2k
