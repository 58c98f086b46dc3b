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

// One scaling_list() in the order of `scan`; a list whose first delta makes it 0 is the default one.
template <class List>
void read_scaling_list(Bitstream& bits, List& list, const List& scan, const List& defaults, ScalingListState& state)
{
    std::uint8_t last = 8;
    std::uint8_t next = 8;
    for (const std::uint8_t position : scan) {
        if (next != 0)
            next = static_cast<std::uint8_t>(last + static_cast<std::uint32_t>(se_v(bits)));
        if (next != 0) {
            last = next;
        } else if (position == scan.front()) {
            list = defaults;
            state = ScalingListState::Inferred;
            return;
        }
        list[position] = last;
    }
    state = ScalingListState::Coded;
}

} // namespace

void ReadScalingList(Bitstream& bits, ScalingList4x4& list, const ScalingList4x4& defaults, ScalingListState& state)
{
    read_scaling_list(bits, list, kZigZagScan, defaults, state);
}

void ReadScalingList8x8(Bitstream& bits, ScalingList8x8& list, const ScalingList8x8& defaults, ScalingListState& state)
{
    read_scaling_list(bits, list, kZigZagScan8x8, defaults, state);
}

void CopyScalingList4x4(ScalingList4x4& list, const ScalingList4x4& source)
{
    list = source;
}

void CopyScalingList8x8(ScalingList8x8& list, const ScalingList8x8& source)
{
    list = source;
}

// An absent list is its fall-back: the default one for the first intra and inter list of each size, the list before
// it for the others.
int ReadSeqScalingMatrix(Bitstream& bits, SPS& sps)
{
    for (int i = 0; i < 6; ++i) {
        const ScalingList4x4& defaults = kDefault4x4[i / 3];
        ScalingListState& state = sps.scaling_list_state[i];
        if (u_1(bits)) { // seq_scaling_list_present_flag
            ReadScalingList(bits, sps.scaling_list_4x4[i], defaults, state);
        } else {
            CopyScalingList4x4(sps.scaling_list_4x4[i], i % 3 == 0 ? defaults : sps.scaling_list_4x4[i - 1]);
            state = ScalingListState::Inferred;
        }
    }
    for (int i = 0; i < 2; ++i) {
        ScalingListState& state = sps.scaling_list_state[6 + i];
        if (u_1(bits)) {
            ReadScalingList8x8(bits, sps.scaling_list_8x8[i], kDefault8x8[i], state);
        } else {
            CopyScalingList8x8(sps.scaling_list_8x8[i], kDefault8x8[i]);
            state = ScalingListState::Inferred;
        }
    }
    return kOk;
}

} // namespace vorn::h264
