// The plain forms of the kernels that also have vector forms, and the choice among them.
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/source_models.h"
#include "codecs/jpeg/platform/processor.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

template <int kH, int kV>
void JpegYccToRowsMmx(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    const std::int16_t* const chroma = blocks + kH * kV * kBlockSize;
    for (int y = 0; y < kBlockSide * kV; ++y) {
        std::uint8_t* pixel = rows[y] + offset;
        for (int x = 0; x < kBlockSide * kH; ++x) {
            const std::int16_t* block = blocks + (y / kBlockSide * kH + x / kBlockSide) * kBlockSize;
            const int luma =
                ((block[y % kBlockSide * kBlockSide + x % kBlockSide] - INT16_MIN) >> 2) + kChannelRounding;
            const int cb = chroma[y / kV * kBlockSide + x / kH];
            const int cr = chroma[y / kV * kBlockSide + x / kH + kBlockSize];
            const int blue = luma + (cb * kBlueFromCb >> 16);
            const int green = luma - (cb * kGreenFromCb >> 16) - (cr * kGreenFromCr >> 16);
            const int red = luma + (cr * kRedFromCr >> 16);
            for (const int channel : {blue, green, red})
                *pixel++ = static_cast<std::uint8_t>(std::clamp(channel >> kChannelShift, 0, UINT8_MAX));
        }
    }
}

} // namespace

const LevelKernels kPlainKernels = {
    JpegFdctSse,
    JpegIdctSse,
    kRowsToMcu<WordYccModel<3>>,
    kRowsToMcu<WordYccModel<4>>,
    kRowsToMcu<PackedYuvModel<YuvOrder::Yuy2>>,
    kRowsToMcu<PackedYuvModel<YuvOrder::Uyvy>>,
    {JpegYccToRowsMmx<1, 1>, JpegYccToRowsMmx<2, 1>, JpegYccToRowsMmx<2, 2>},
};

const LevelKernels& FastestKernels()
{
    static const LevelKernels& fastest = JpegHasAvx2() ? kAvx2Kernels : kSse2Kernels;
    return fastest;
}

} // namespace vorn::jpeg
