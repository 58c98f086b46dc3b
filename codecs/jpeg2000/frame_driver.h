// The coding of one frame, open to every parameter that the public entry leaves at its default.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"
#include "codecs/jpeg2000/transform/sample_input.h"

#include <functional>

namespace vorn::j2k {

// Each is called once the defaults of the public entry are set, and before they are finalised.
struct J2KAdjustments {
    std::function<void(J2KParams& siz)> geometry{};
    std::function<void(J2KCodestream& codestream)> coding{};
};

// The stream for the frame, finalised and ready for its tiles.
std::unique_ptr<J2KCodestream> J2KFrame_SetUp(const J2KImageDesc& desc, std::uint8_t* output,
                                              const J2KAdjustments& adjustments);

// Codes all tiles and writes the stream, up to EOC.
void J2KFrame_Encode(J2KCodestream& codestream, const J2KImageInfo& image, const J2KImageDesc& desc);

// The byte target, raised to what the headers of that many tiles need.
std::int64_t J2KFrame_ByteTarget(const J2KImageDesc& desc, std::int64_t tiles);

inline constexpr J2KPoint kDefaultTileSize{100000, 100000};

inline bool IsLossless(const J2KImageDesc& desc)
{
    return (desc.Lossless & 0xFF) != 0;
}

// Helps to choose parameters that suit a frame.

// Sets the image origin and the tiling, with tiles of 32 samples or more. Origins that would leave less than that to
// the first tile become 0.
void J2KFrame_SetTiling(J2KParams& siz, J2KPoint imageOrigin, J2KPartition tiles);

// No more levels than the smaller side of a tile can be halved, but at least one.
int J2KFrame_LimitLevels(int levels, J2KPoint tileSize, J2KPoint imageSize);

} // namespace vorn::j2k
