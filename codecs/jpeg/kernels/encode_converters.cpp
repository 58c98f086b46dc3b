/*
 * Chooses, and for the scalar cases supplies, the kernel that turns rows of the caller's pixels
 * into level-shifted sample blocks. JpegSelectEncodeConverter makes the run-time pixel size a
 * template argument, SelectForPixelSize then goes by the sampling set, and the helpers below it go
 * by flags, processor level and sampling factors. A colour model's At gives one pixel's part of
 * the samples; JpegRowsToMcu is instantiated with a model and the luma factors to make a kernel. A
 * combination that cannot be coded fails during selection, before a pixel is read.
 */
#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/source_models.h"

namespace vorn::jpeg {
namespace {

constexpr int kMaxValue = 255;
// Value 0 sets the bottom of the sample range, and the top is one short of its negation, so
// -kMinSample itself is already out of range.
constexpr int kMinSample = LevelShift(0);
constexpr int kMaxSample = -kMinSample - 1;

struct ChannelTerms {
    std::int16_t luma;
    std::int16_t cb;
    std::int16_t cr;
};

// The products are computed at compile time and lose their fraction towards zero. Over the three
// channels the luma weights add up to 1 and those of each chroma to 0, so a grey pixel keeps its
// level and has chroma near zero.
constexpr std::array<ChannelTerms, 256> ChannelTable(double luma, double cb, double cr)
{
    std::array<ChannelTerms, 256> table{};
    for (int value = 0; value <= kMaxValue; ++value) {
        const auto term = [&](double weight) { return static_cast<std::int16_t>(weight * LevelShift(value)); };
        table[value] = {term(luma), term(cb), term(cr)};
    }
    return table;
}

// The JFIF colour transform.
constexpr struct JpegRgbToYccTables {
    std::array<ChannelTerms, 256> blue = ChannelTable(0.114, 0.5, -0.081312);
    std::array<ChannelTerms, 256> green = ChannelTable(0.587, -0.331264, -0.418688);
    std::array<ChannelTerms, 256> red = ChannelTable(0.299, -0.168736, 0.5);
} kRgbToYcc;

// Luma is taken whole, but chroma is only this pixel's share of a sample that kShared pixels make
// together: for 1, 2 and 4 pixels the shift is 0, 1 and 2. Each term is shifted before it is
// added, which rounds down every time: a term of 7 in each of two pixels comes to 3 + 3 = 6.
template <int kShared>
PixelTerms TableYcc(const Bgr& pixel)
{
    constexpr int kShift = kShared / 2;
    PixelTerms sum{};
    for (const ChannelTerms& terms :
         {kRgbToYcc.blue[pixel.blue], kRgbToYcc.green[pixel.green], kRgbToYcc.red[pixel.red]}) {
        sum.luma += terms.luma;
        sum.cb += terms.cb >> kShift;
        sum.cr += terms.cr >> kShift;
    }
    return sum;
}

template <int kBytes>
struct TableYccModel : ThreeComponentModel {
    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        return TableYcc<kShared>(ReadBgr<kBytes>(row, x));
    }
};

// The scalar YCbCr converters, one for each pixel size that they read.
template <int kBytes>
constexpr RowsToBlocks JpegRowsToYcc444 = JpegRowsToMcu<TableYccModel<kBytes>, 1, 1>;
template <int kBytes>
constexpr RowsToBlocks JpegRowsToYcc422 = JpegRowsToMcu<TableYccModel<kBytes>, 2, 1>;
template <int kBytes>
constexpr RowsToBlocks JpegRowsToYcc420 = JpegRowsToMcu<TableYccModel<kBytes>, 2, 2>;
template <int kBytes>
constexpr BySampling<RowsToBlocks> kTableYcc = {JpegRowsToYcc444<kBytes>, JpegRowsToYcc422<kBytes>,
                                                JpegRowsToYcc420<kBytes>};

template <int kBytes>
struct RgbModel : ThreeComponentModel {
    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        const auto [blue, green, red] = ReadBgr<kBytes>(row, x);
        // The components are stored in the order red, green, blue, the reverse of the pixel's
        // bytes. Nothing is divided by kShared, because this model is used with 1x1 sampling only.
        return {LevelShift(red), LevelShift(green), LevelShift(blue)};
    }
};

// The JFIF transform times the inverse of the decoder's matrix, in units of 1/1024. Its chroma can pass the range of
// a sample, which the transforms with 16-bit lanes would wrap into the opposite colour.
template <int kBytes, bool kNarrow>
struct MatrixYccModel : ThreeComponentModel {
    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        const auto [blue, green, red] = ReadBgr<kBytes>(row, x);
        // The luma weights add up to 1024, and white gives (261120 - 130561) >> 3 = 16319 before
        // the cap at LevelShift(255). Chroma stays in 1024ths, undivided, until Chroma scales it.
        return {std::min((32 * blue + 491 * green + 501 * red - 130561) >> 3, LevelShift(kMaxValue)),
                650 * blue - 359 * green - 291 * red, -215 * blue - 930 * green + 1145 * red};
    }

    // Scales the chroma total of kShared pixels, dividing by 8 for the units and by kShared for
    // the average. Grey pixels total 0 and give 63 at every sampling: 511 >> 3 for one pixel, 2047
    // >> 5 for four. The limits are tested before the rounding term is added, so a total just
    // below kLimit can still end above -kMinSample; the last min catches that too when kNarrow is
    // set.
    template <int kShared>
    static int Chroma(int shares)
    {
        constexpr int kShift = 3 + kShared / 2;
        constexpr int kLimit = -kMinSample << kShift;
        if (shares < -kLimit)
            return kMinSample;
        const int chroma = shares > kLimit ? -kMinSample : (shares + 512 * kShared - 1) >> kShift;
        return kNarrow ? std::min(chroma, kMaxSample) : chroma;
    }
};

// With kNarrow the chroma stays within a sample's range, for the transforms with 16-bit lanes.
template <int kBytes, bool kNarrow>
constexpr RowsToBlocks JpegRowsToMatrixYcc444 = JpegRowsToMcu<MatrixYccModel<kBytes, kNarrow>, 1, 1>;
template <int kBytes, bool kNarrow>
constexpr RowsToBlocks JpegRowsToMatrixYcc422 = JpegRowsToMcu<MatrixYccModel<kBytes, kNarrow>, 2, 1>;
template <int kBytes, bool kNarrow>
constexpr RowsToBlocks JpegRowsToMatrixYcc420 = JpegRowsToMcu<MatrixYccModel<kBytes, kNarrow>, 2, 2>;
template <int kBytes, bool kNarrow>
constexpr BySampling<RowsToBlocks> kMatrixYcc = {JpegRowsToMatrixYcc444<kBytes, kNarrow>,
                                                 JpegRowsToMatrixYcc422<kBytes, kNarrow>,
                                                 JpegRowsToMatrixYcc420<kBytes, kNarrow>};

template <int kBytes>
constexpr RowsToBlocks JpegRowsToRgb = JpegRowsToMcu<RgbModel<kBytes>, 1, 1>;

enum class InkCoding {
    Cmyk,
    InvertedCmyk,
    Ycck,
};

// Pixels of B, G, R (and X) are printed without black; four bytes kept as they stand are C, M, Y, K.
template <int kBytes, InkCoding kCoding, bool kFromBgr>
struct InkModel : ThreeComponentModel {
    static constexpr bool kHasBlack = true;

    template <int kShared>
    static PixelTerms At(const std::uint8_t* row, int x)
    {
        const std::uint8_t* pixel = row + kBytes * x;
        // Ink c is 0 to 3 for C, M, Y, K. From colour, cyan is the complement of red at pixel[2],
        // and so on: pure red gives 0, 255, 255 and no black. Black has to be answered first,
        // since 2 - c would be negative for it.
        const auto ink = [&](int c) {
            if constexpr (kFromBgr)
                return c == 3 ? 0 : kMaxValue - pixel[2 - c];
            else
                return int{pixel[c]};
        };
        const auto stored = [&](int c) { return LevelShift(kCoding == InkCoding::Cmyk ? ink(c) : kMaxValue - ink(c)); };
        // YCCK passes C, M, Y through the colour transform as if they were red, green, blue,
        // without inverting them.
        PixelTerms terms = kCoding == InkCoding::Ycck ? TableYcc<kShared>({ink(2), ink(1), ink(0)})
                                                      : PixelTerms{stored(0), stored(1) / kShared, stored(2) / kShared};
        // Black is inverted for YCCK as well, and it is not divided by kShared as the second and
        // third components are.
        terms.black = stored(3);
        return terms;
    }
};

template <int kBytes>
int GreySample(const std::uint8_t* row, int x)
{
    return kBytes == 1 ? LevelShift(row[x]) : TableYcc<1>(ReadBgr<kBytes>(row, x)).luma;
}

// Packed 12-bit values run from -16384 for 0 to 16376 for 4095. Colour pixels are first reduced to
// an 8-bit grey with weights of 1/8, 5/8 and 2/8, not the JFIF ones: pure green gives (1275 + 4)
// >> 3 = 159.
template <int kBytes>
int Grey12Sample(const std::uint8_t* row, int x)
{
    if constexpr (kBytes == kPacked12) {
        return (GetPacked12(row, x) - 2048) * 8;
    } else {
        const auto [blue, green, red] = ReadBgr<kBytes>(row, x);
        return LevelShift((blue + 5 * green + 2 * red + 4) >> 3);
    }
}

template <int kSample(const std::uint8_t*, int)>
void JpegRowsToGrey(const std::uint8_t* const* rows, std::size_t offset, std::int16_t* __restrict block)
{
    for (int y = 0; y < kBlockSide; ++y) {
        const std::uint8_t* row = rows[y] + offset;
        for (int x = 0; x < kBlockSide; ++x)
            block[y * kBlockSide + x] = static_cast<std::int16_t>(kSample(row, x));
    }
}

template <int kBytes>
constexpr RowsToBlocks JpegRowsToGrey12 = JpegRowsToGrey<Grey12Sample<kBytes>>;

// Goes by the first component's factors: one across is 4:4:4, 2x1 is 4:2:2 and 2x2 is 4:2:0.
RowsToBlocks ForSampling(const BySampling<RowsToBlocks>& kernels, const JpegState& state)
{
    if (state.hSamp[0] == 1)
        return kernels.ycc444;
    return state.vSamp[0] == 1 ? kernels.ycc422 : kernels.ycc420;
}

// The order of the tests matters. The matrix transform comes first, so neither kPlainConverters
// nor a higher processor level can replace it with JFIF colour; above the scalar level it takes
// the narrow variant.
template <int kBytes>
const BySampling<RowsToBlocks>& YccKernels(const JpegState& state)
{
    if constexpr (kBytes >= 3) {
        if (state.Has(kMatrixColour) && state.simdLevel == kLevelScalar)
            return kMatrixYcc<kBytes, false>;
        if (state.Has(kMatrixColour))
            return kMatrixYcc<kBytes, true>;
        if (state.simdLevel != kLevelScalar && !state.Has(kPlainConverters))
            return kBytes == 3 ? FastestKernels().bgrToYccMmx : FastestKernels().bgrxToYccMmx;
    }
    // Reached with the matrix flag only by pixels of one or two bytes, for which there is no
    // matrix kernel.
    Require(!state.Has(kMatrixColour), kBadBitsPerPixel);
    if (state.pixelFormat == kPixelYuy2)
        return FastestKernels().yuy2ToYcc;
    if (state.pixelFormat == kPixelUyvy)
        return FastestKernels().uyvyToYcc;
    return kTableYcc<kBytes>;
}

template <int kBytes, bool kFromBgr>
const BySampling<RowsToBlocks>& InkKernels(const JpegState& state)
{
    // kYcck outranks kContained: a contained YCCK image still gets the colour transform and
    // inverted black.
    if (state.Has(kYcck))
        return kRowsToMcu<InkModel<kBytes, InkCoding::Ycck, kFromBgr>>;
    if (state.Has(kContained))
        return kRowsToMcu<InkModel<kBytes, InkCoding::Cmyk, kFromBgr>>;
    return kRowsToMcu<InkModel<kBytes, InkCoding::InvertedCmyk, kFromBgr>>;
}

// Three-byte pixels are always B, G, R. Four-byte ones are B, G, R, X where the inks are made from the colour (the
// rows of a 32-bit bitmap), and inks otherwise.
template <int kBytes>
const BySampling<RowsToBlocks>& InkKernels(const JpegState& state)
{
    // The compile-time test also keeps the ink models from being instantiated for pixels too small
    // to hold three channels.
    if constexpr (kBytes < 3)
        Fail(kBadBitsPerPixel);
    else if (kBytes == 3 || JpegInksFromColour(state))
        return InkKernels<kBytes, true>(state);
    else
        return InkKernels<kBytes, false>(state);
}

template <int kBytes>
RowsToBlocks SelectForPixelSize(const JpegState& state)
{
    // A range test, so it depends on how the sampling sets are numbered. Inside the range the
    // sampling factors, not the set, pick the kernel.
    if (state.samplingSet >= kSetYcc422 && state.samplingSet <= kSetYcc420)
        return ForSampling(YccKernels<kBytes>(state), state);
    // YUY2 and UYVY are accepted for the YCbCr sets alone; the kernels below would read their
    // bytes as grey, colour or ink.
    Require(state.pixelFormat != kPixelYuy2 && state.pixelFormat != kPixelUyvy, kBadBitsPerPixel);
    switch (state.samplingSet) {
    case kSetGrey:
        return JpegRowsToGrey<GreySample<kBytes>>;
    case kSetGrey12:
        return JpegRowsToGrey12<kBytes>;
    case kSetGeneral3:
        return JpegRowsToRgb<kBytes>;
    default:
        return ForSampling(InkKernels<kBytes>(state), state);
    }
}

} // namespace

RowsToBlocks JpegSelectEncodeConverter(const JpegState& state)
{
    switch (state.bytesPerPixel) {
    case 1:
        return SelectForPixelSize<1>(state);
    case 2:
        return SelectForPixelSize<2>(state);
    case 3:
        return SelectForPixelSize<3>(state);
    case 4:
        return SelectForPixelSize<4>(state);
    default:
        // kPacked12 marks pixels of one and a half bytes, which no whole byte count can express.
        // They can only become 12-bit grey.
        Require(state.bytesPerPixel == kPacked12 && state.samplingSet == kSetGrey12, kBadBitsPerPixel);
        return JpegRowsToGrey12<kPacked12>;
    }
}

} // namespace vorn::jpeg
