// The scaling matrices of a High-profile sequence parameter set (H.264, 7.3.2.1.1.1).

#include "codecs/h264/headers/sps.h"
#include "codecs/h264/support/scans.h"

namespace vorn::h264 {

namespace {

// Tables 7-3 and 7-4 in raster order: intra, then inter.
constexpr ScalingList4x4 kDefault4x4[2] = {{6, 13, 20, 28, 13, 20, 28, 32, 20, 28, 32, 37, 28, 32, 37, 42},
                                           {10, 14, 20, 24, 14, 20, 24, 27, 20, 24, 27, 30, 24, 27, 30, 34}};
constexpr ScalingList8x8 kDefault8x8[2] = {
    {6,  10, 13, 16, 18, 23, 25, 27, 10, 11, 16, 18, 23, 25, 27, 29, 13, 16, 18, 23, 25, 27,
     29, 31, 16, 18, 23, 25, 27, 29, 31, 33, 18, 23, 25, 27, 29, 31, 33, 36, 23, 25, 27, 29,
     31, 33, 36, 38, 25, 27, 29, 31, 33, 36, 38, 40, 27, 29, 31, 33, 36, 38, 40, 42},
    {9,  13, 15, 17, 19, 21, 22, 24, 13, 13, 17, 19, 21, 22, 24, 25, 15, 17, 19, 21, 22, 24,
     25, 27, 17, 19, 21, 22, 24, 25, 27, 28, 19, 21, 22, 24, 25, 27, 28, 30, 21, 22, 24, 25,
     27, 28, 30, 32, 22, 24, 25, 27, 28, 30, 32, 33, 24, 25, 27, 28, 30, 32, 33, 35}};

// Reads the presence flag and, when it is set, the list.
template <class List>
ScalingListState ReadScalingList(Bitstream& bits, List& list, const List& scan, const List& defaults,
                                 const List& fallBack)
{
    if (!u_1(bits)) {
        list = fallBack;
        return ScalingListState::Inferred;
    }
    std::uint8_t last = 8;
    std::uint8_t next = 8;
    for (const std::uint8_t position : scan) {
        if (next != 0)
            next = static_cast<std::uint8_t>(last + static_cast<std::uint32_t>(se_v(bits)));
        if (next != 0) {
            last = next;
        } else if (position == scan.front()) {
            list = defaults;
            return ScalingListState::Inferred;
        }
        list[position] = last;
    }
    return ScalingListState::Coded;
}

} // namespace

int ReadSeqScalingMatrix(Bitstream& bits, SPS& sps)
{
    auto state = sps.scaling_list_state.begin();
    for (int i = 0; i < 6; ++i) {
        const ScalingList4x4& defaults = kDefault4x4[i / 3];
        const ScalingList4x4& fallBack = i % 3 == 0 ? defaults : sps.scaling_list_4x4[i - 1];
        *state++ = ReadScalingList(bits, sps.scaling_list_4x4[i], kZigZagScan, defaults, fallBack);
    }
    for (int i = 0; i < 2; ++i)
        *state++ = ReadScalingList(bits, sps.scaling_list_8x8[i], kZigZagScan8x8, kDefault8x8[i], kDefault8x8[i]);
    return kOk;
}

} // namespace vorn::h264
