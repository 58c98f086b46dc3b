// The public entry, judged by two independent decoders.
#include "tests/codecs/jpeg2000/decoders.h"

#include <gmock/gmock.h>

#include <future>

namespace vorn::j2k {
namespace {

using namespace test;

constexpr int kPadding = 5;

// The parameter supplies channels and bits to both picture makers, so the test bodies name only
// sizes and run once for each entry of kDepths.
class Jpeg2000AtDepth : public testing::TestWithParam<Depth> {
protected:
    Image Photo(int width, int height) const { return Photograph(width, height, GetParam().channels, GetParam().bits); }
    Image Random(int width, int height) const { return Noise(width, height, GetParam().channels, GetParam().bits); }
};

// The suffix is channels times bits, giving 8, 12, 16 and 24 for kDepths. GoogleTest needs
// distinct names, so a new depth must not repeat a product: {3, 4} would clash with {1, 12}.
INSTANTIATE_TEST_SUITE_P(Bits, Jpeg2000AtDepth, testing::ValuesIn(kDepths),
                         [](const auto& test) { return std::to_string(test.param.channels * test.param.bits); });

TEST_P(Jpeg2000AtDepth, LosslessIsExactInBothDecoders)
{
    const Image photograph = Photo(640, 480);
    // A single sample and the one-sample-wide pictures leave the transform nothing to halve along
    // an axis; 65 by 63 lies one to either side of 64.
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 37}, {37, 1}, {65, 63}, {640, 480}}) {
        for (const Image& image : {Random(width, height), Crop(photograph, width, height)}) {
            SCOPED_TRACE(testing::Message() << width << 'x' << height);
            const Bytes stream = Frame(image, kLossless, kPadding).Compress();
            EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact);
            EXPECT_EQ(Psnr(image, DecodeWithFfmpeg(stream, GetParam())), kExact);
        }
    }
}

// Black and white in every arrangement drive the subbands to their largest values; the middle grey leaves all empty.
TEST_P(Jpeg2000AtDepth, ExtremesFitTheirPlanesAndTheCapacity)
{
    Image saturated = Random(160, 130);
    // The lowest bit of the noise picks the extreme: with a maximum of 255, 137 becomes 255 and
    // 136 becomes 0.
    for (std::uint16_t& sample : saturated.samples)
        sample = sample % 2 * saturated.MaxValue();
    Image middle = saturated;
    // For 8 bits this is 255 / 2 + 1 = 128, just what the level shift of JPEG 2000 subtracts, so
    // the samples enter the transform as zeros.
    std::ranges::fill(middle.samples, middle.MaxValue() / 2 + 1);

    for (const Image& image : {saturated, middle}) {
        EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(Frame(image).Compress())), kExact);
        EXPECT_GT(Psnr(image, DecodeWithOpenJpeg(Frame(image, 0.5).Compress())), 40);
    }
}

// The one layer keeps to one threshold, with only the passes just at it filling what that leaves. Noise makes large
// passes, one of which may be a few percent of the target.
TEST_P(Jpeg2000AtDepth, LossyFillsItsTargetAndNoMore)
{
    const Image noise = Random(320, 240);
    for (const double ratio : {2, 5, 20, 50}) {
        const Frame frame(noise, ratio);
        // The frame is const, so desc.Length still holds the target after Compress; a target of
        // 10000 accepts 9000 to 10000 bytes. A direct call of the entry overwrites Length with the
        // bytes written.
        EXPECT_THAT(std::ssize(frame.Compress()),
                    testing::AllOf(testing::Le(frame.desc.Length), testing::Ge(frame.desc.Length * 90 / 100)))
            << "ratio " << ratio;
    }
}

TEST_P(Jpeg2000AtDepth, LossyIsAsGoodAsOpenJpegAtTheSameSize)
{
    const Image image = Photo(640, 480);
    for (const double ratio : {20, 80}) {
        const Frame frame(image, ratio, kPadding);
        const Bytes ours = frame.Compress();
        ASSERT_LE(std::ssize(ours), frame.desc.Length);
        // -I selects OpenJPEG's irreversible transform and -r its compression ratio.
        const Bytes theirs = EncodeWithOpenJpeg(image, "-I -r " + std::to_string(ratio));
        // Qualities compare fairly only at equal sizes, so a difference above 2% ends the test
        // here.
        ASSERT_NEAR(double(ours.size()) / double(theirs.size()), 1, 0.02);

        // The goal comes from OpenJPEG decoding its own stream, less half a decibel: 38.0 there
        // asks for more than 37.5 from our stream in both decoders.
        const double goal = Psnr(image, DecodeWithOpenJpeg(theirs)) - 0.5;
        EXPECT_GT(Psnr(image, DecodeWithOpenJpeg(ours)), goal) << "ratio " << ratio;
        EXPECT_GT(Psnr(image, DecodeWithFfmpeg(ours, GetParam())), goal) << "ratio " << ratio;
    }
}

TEST_P(Jpeg2000AtDepth, TinyLossyFramesGetTheFloorOf450Bytes)
{
    // The largest of these holds 111 bytes of samples (37 of three channels), so a ratio of 255
    // alone would allow less than one byte, too little even for the headers.
    for (const auto& [width, height] : {std::pair{1, 1}, {1, 37}, {37, 1}, {3, 2}}) {
        const Image image = Random(width, height);
        const Bytes stream = Frame(image, 255).Compress();
        EXPECT_LE(stream.size(), 450U);
        EXPECT_GT(Psnr(image, DecodeWithOpenJpeg(stream)), 40) << width << 'x' << height;
    }
}

TEST_P(Jpeg2000AtDepth, OverrideRowsReplaceTheTopOfThePicture)
{
    const Image other = Noise(9, 5, GetParam().channels, GetParam().bits, 2);
    Image expected = Random(9, 5);
    // Built before the loop changes `expected`, so its pixels keep the old top rows and only the
    // override can bring in the new ones.
    Frame frame(expected);
    Bytes rows;
    for (int y = 0; y < 2; ++y) {
        Image row(9, 1, other.channels, other.bits);
        const std::size_t count = row.samples.size();
        // `count` is samples per row, channels included: in colour it is 27, and row 1 starts at
        // sample 27.
        std::copy_n(&other.samples[y * count], count, row.samples.begin());
        std::ranges::copy(row.samples, &expected.samples[y * count]);
        // A one-row Frame converts the samples to the caller's pixel format, and the rows are laid
        // end to end.
        std::ranges::copy(Frame(row).pixels, std::back_inserter(rows));
    }

    Bytes stream(frame.desc.Capacity);
    ASSERT_EQ(J2KCompressImage(frame.pixels.data(), stream.data(), &frame.desc, rows.data(), 2), kSuccess);
    // Length now holds the bytes written, so the buffer is cut from its capacity to the stream
    // before comparing.
    stream.resize(frame.desc.Length);
    EXPECT_EQ(stream, Frame(expected).Compress());
}

TEST(Jpeg2000, FramesBeyondTheDefaultTileSizeAreTiled)
{
    // Two rows keep the picture small although its width calls for more than one tile.
    const Image image = Noise(100003, 2, 1);
    EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(Frame(image).Compress())), kExact);
}

TEST(Jpeg2000, NeverWritesBeyondTheCapacity)
{
    for (const double ratio : {kLossless, 4.0}) {
        const Frame frame(Noise(40, 30, 3), ratio);
        const Bytes whole = frame.Compress();
        // The exact size must succeed and the others fail. Five bytes end inside the SIZ segment,
        // which follows the two bytes of SOC.
        for (const std::size_t capacity : {whole.size(), whole.size() - 1, whole.size() / 2, std::size_t{5}}) {
            J2KImageDesc desc = frame.desc;
            desc.Capacity = static_cast<std::uint32_t>(capacity);
            // One byte more than the stated capacity serves as a guard: it must still read 0x5A
            // after the call.
            Bytes output(capacity + 1, 0x5A);
            const J2KResult result = J2KCompressImage(frame.pixels.data(), output.data(), &desc);
            EXPECT_EQ(result, capacity == whole.size() ? kSuccess : kBadStructure);
            // On failure Length is the whole capacity, as it is on the exact fit, so only the
            // result tells a complete stream from a cut one.
            EXPECT_EQ(std::size_t(desc.Length), capacity);
            EXPECT_EQ(output.back(), 0x5A);
        }
    }
}

TEST(Jpeg2000, RefusesBadDescriptionsWithoutWriting)
{
    const struct {
        std::int32_t J2KImageDesc::*field;
        std::int32_t value;
        J2KResult result;
    } kCases[] = {
        {&J2KImageDesc::BitsPerPixel, 0, kBadBitDepth}, {&J2KImageDesc::BitsPerPixel, 32, kBadBitDepth},
        {&J2KImageDesc::Width, 0, kBadParameter},       {&J2KImageDesc::Width, INT32_MAX, kBadParameter},
        {&J2KImageDesc::Height, 0, kBadParameter},      {&J2KImageDesc::Height, -4, kBadParameter},
        {&J2KImageDesc::Stride, 7, kBadParameter},      {&J2KImageDesc::Stride, -8, kBadParameter},
    };
    Frame frame(Noise(5, 4, 1, 12), 2);
    Bytes output(frame.desc.Capacity);
    for (const auto& [field, value, result] : kCases) {
        // A fresh copy spoils one field at a time, so the result can be put down to that field.
        J2KImageDesc desc = frame.desc;
        desc.*field = value;
        EXPECT_EQ(J2KCompressImage(frame.pixels.data(), output.data(), &desc), result) << value;
        // The lossy frame came in with a target in Length; a refusal must replace it with zero.
        EXPECT_EQ(desc.Length, 0);
    }
    EXPECT_EQ(J2KCompressImage(nullptr, output.data(), &frame.desc), kNullPointer);
    EXPECT_EQ(J2KCompressImage(frame.pixels.data(), nullptr, &frame.desc), kNullPointer);
    EXPECT_EQ(J2KCompressImage(frame.pixels.data(), output.data(), nullptr), kNullPointer);
    // The buffer began as zeros and served the refused calls above, so a single marker byte from
    // one of them would show.
    EXPECT_THAT(output, testing::Each(0));
}

TEST(Jpeg2000, ConcurrentCallsGiveIdenticalBytes)
{
    const Frame frames[] = {Frame(Noise(200, 150, 3)), Frame(Noise(200, 150, 1, 16), 6)};
    std::vector<std::future<Bytes>> calls(8);
    // The async policy gives each call its own thread; the default one may defer the work to
    // get(), which would run the calls one after another. Four calls share each frame.
    for (std::size_t i = 0; i < calls.size(); ++i)
        calls[i] = std::async(std::launch::async, &Frame::Compress, &frames[i % 2]);
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].get(), frames[i % 2].Compress());
}

} // namespace
} // namespace vorn::j2k
