// x264 streams of several slices a picture, taken apart into their NAL units so that a test can damage one.
#pragma once

#include "tests/support/files.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vorn::test {

inline constexpr int kQcifWidth = 176;
inline constexpr int kQcifHeight = 144;
inline constexpr std::size_t kQcifFrameBytes = std::size_t{kQcifWidth} * kQcifHeight * 3 / 2;

struct SlicedStream {
    std::vector<Bytes> units;
    Bytes reconstruction;                           // x264's, planar 4:2:0
    std::vector<std::vector<std::size_t>> pictures; // the units of each picture's slices, in decoding order
};

// The start of a slice header, read past the NAL unit header: first_mb_in_slice, slice_type, pic_parameter_set_id,
// and the bit where frame_num begins. The first bytes of x264's slices hold no emulation prevention.
struct HeaderStart {
    int firstMb = 0;
    int sliceType = 0; // 0 P, 1 B, 2 I
    std::size_t frameNumBit = 0;
};

HeaderStart ReadSliceHeaderStart(const Bytes& unit);

// Whether the unit holds a slice of a picture (non-IDR or IDR).
bool IsSlice(const Bytes& unit);

// The units of each picture's slices: a picture begins with the slice at its first macroblock.
std::vector<std::vector<std::size_t>> SlicesByPicture(const std::vector<Bytes>& units);

// The first `frames` frames of the footage at QCIF, encoded by x264 with `options`.
SlicedStream EncodeQcif(int frames, const std::string& options);

} // namespace vorn::test
