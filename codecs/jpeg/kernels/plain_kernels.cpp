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

// The plain forms of the converters that have vector forms: those of B, G, R (and X) with 16-bit arithmetic, and
// those of packed YUV, which write 16-bit samples as every converter does.
constexpr RowsToBlocks JpegRowsToYcc444Mmx = JpegRowsToMcu<WordYccModel<3>, 1, 1>;
constexpr RowsToBlocks JpegRowsToYcc422Mmx = JpegRowsToMcu<WordYccModel<3>, 2, 1>;
constexpr RowsToBlocks JpegRowsToYcc420Mmx = JpegRowsToMcu<WordYccModel<3>, 2, 2>;
constexpr RowsToBlocks JpegRowsToYcc444Mmx32 = JpegRowsToMcu<WordYccModel<4>, 1, 1>;
constexpr RowsToBlocks JpegRowsToYcc422Mmx32 = JpegRowsToMcu<WordYccModel<4>, 2, 1>;
constexpr RowsToBlocks JpegRowsToYcc420Mmx32 = JpegRowsToMcu<WordYccModel<4>, 2, 2>;
constexpr RowsToBlocks JpegYuy2ToYcc444W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Yuy2>, 1, 1>;
constexpr RowsToBlocks JpegYuy2ToYcc422W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Yuy2>, 2, 1>;
constexpr RowsToBlocks JpegYuy2ToYcc420W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Yuy2>, 2, 2>;
constexpr RowsToBlocks JpegUyvyToYcc444W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Uyvy>, 1, 1>;
constexpr RowsToBlocks JpegUyvyToYcc422W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Uyvy>, 2, 1>;
constexpr RowsToBlocks JpegUyvyToYcc420W16 = JpegRowsToMcu<PackedYuvModel<YuvOrder::Uyvy>, 2, 2>;
constexpr BlocksToRows JpegYcc444ToRowsMmx = JpegYccToRowsMmx<1, 1>;
constexpr BlocksToRows JpegYcc422ToRowsMmx = JpegYccToRowsMmx<2, 1>;
constexpr BlocksToRows JpegYcc420ToRowsMmx = JpegYccToRowsMmx<2, 2>;

} // namespace

const LevelKernels kPlainKernels = {
    JpegFdctSse,
    JpegIdctSse,
    {JpegRowsToYcc444Mmx, JpegRowsToYcc422Mmx, JpegRowsToYcc420Mmx},
    {JpegRowsToYcc444Mmx32, JpegRowsToYcc422Mmx32, JpegRowsToYcc420Mmx32},
    {JpegYuy2ToYcc444W16, JpegYuy2ToYcc422W16, JpegYuy2ToYcc420W16},
    {JpegUyvyToYcc444W16, JpegUyvyToYcc422W16, JpegUyvyToYcc420W16},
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
