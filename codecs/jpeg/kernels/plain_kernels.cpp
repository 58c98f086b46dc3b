// The plain forms of the kernels that also have vector forms, and the choice among them.
#include "codecs/jpeg/kernels/dct.h"
#include "codecs/jpeg/kernels/source_models.h"
#include "codecs/jpeg/kernels/ycc_mcu.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

// The 16-bit form of the JFIF inverse: the high halves of the products, arithmetic shifts and saturation.
BgrPixel WordYccToBgr(int y, int cb, int cr)
{
    const int luma = ((y - INT16_MIN) >> 2) + kChannelRounding;
    const auto narrow = [](int channel) {
        return static_cast<std::uint8_t>(std::clamp(channel >> kChannelShift, 0, UINT8_MAX));
    };
    return {narrow(luma + (cb * kBlueFromCb >> 16)),
            narrow(luma - (cb * kGreenFromCb >> 16) - (cr * kGreenFromCr >> 16)),
            narrow(luma + (cr * kRedFromCr >> 16))};
}

template <int kH, int kV>
void JpegYccToRowsMmx(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows, std::size_t offset)
{
    WriteYccMcu<kH, kV>(blocks, rows, offset, WordYccToBgr);
}

constexpr BlocksToRows JpegYcc444ToRowsMmx = JpegYccToRowsMmx<1, 1>;
constexpr BlocksToRows JpegYcc422ToRowsMmx = JpegYccToRowsMmx<2, 1>;
constexpr BlocksToRows JpegYcc420ToRowsMmx = JpegYccToRowsMmx<2, 2>;

} // namespace

const LevelKernels kPlainKernels = {
    JpegFdctSse,
    JpegIdctSse,
    kRowsToMcu<WordYccModel<3>>,
    kRowsToMcu<WordYccModel<4>>,
    kRowsToMcu<PackedYuvModel<YuvOrder::Yuy2>>,
    kRowsToMcu<PackedYuvModel<YuvOrder::Uyvy>>,
    {JpegYcc444ToRowsMmx, JpegYcc422ToRowsMmx, JpegYcc420ToRowsMmx},
};

const LevelKernels& KernelsFor(ProcessorFeatures offered)
{
    if (Runs(kAvx2Forms, offered))
        return kAvx2Kernels;
    return Runs(kSse2Forms, offered) ? kSse2Kernels : kPlainKernels;
}

const LevelKernels& FastestKernels()
{
    static const LevelKernels& fastest = KernelsFor(OfferedProcessorFeatures());
    return fastest;
}

} // namespace vorn::jpeg
