/*
 * Fills video frames with black and copies samples and planes, then compares the bytes with
 * hand-worked tables or with what FFmpeg decodes from them. SystemSample makes a sample from given
 * bytes and Contents reads one back, so a test can state both sides as plain byte lists. Built
 * supplies the media type for a format code, width and height. In the fill tests the memory starts
 * as 0xEE, which makes a byte that was skipped or wrongly touched stand out.
 */
#include "common/media/samples.h"
#include "tests/common/media/built_type.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using enum PixelFormatCode;

class Samples : public testing::Test {
protected:
    // One of the system's own samples, holding the bytes and no more.
    ComPtr<IMediaSample> SystemSample(const Bytes& bytes);

    // Declared first, so it is destroyed last, after the allocators below have been released.
    ComApartment apartment;
    // Keeps the allocators until the fixture goes. The samples are locals of the tests, so they
    // are released before this.
    std::vector<ComPtr<IMemAllocator>> allocators;
};

ComPtr<IMediaSample> Samples::SystemSample(const Bytes& bytes)
{
    ComPtr<IMemAllocator> allocator;
    Check(allocator.Create(CLSID_MemoryAllocator));
    // One buffer of exactly the wanted size, with alignment 1 and no prefix, so the sample's
    // capacity equals the number of bytes given.
    ALLOCATOR_PROPERTIES wanted{1, static_cast<LONG>(bytes.size()), 1, 0};
    ALLOCATOR_PROPERTIES granted{};
    Check(allocator->SetProperties(&wanted, &granted));
    Check(allocator->Commit());

    ComPtr<IMediaSample> sample;
    BYTE* buffer = nullptr;
    // The allocator must be committed by now. It has a single buffer, and a second request would
    // wait for the first sample to come back, so every call makes its own allocator.
    Check(allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    Check(sample->GetPointer(&buffer));
    // Contents goes by this length, not by the capacity of the buffer.
    Check(sample->SetActualDataLength(wanted.cbBuffer));
    std::ranges::copy(bytes, buffer);
    allocators.push_back(allocator);
    return sample;
}

Bytes Contents(IMediaSample& sample)
{
    BYTE* buffer = nullptr;
    Check(sample.GetPointer(&buffer));
    return {buffer, buffer + sample.GetActualDataLength()};
}

// Joins the first pattern, repeated, and then the second. For example, ({Y}, 16, {C}, 2) gives 16
// luma bytes and 2 chroma bytes, 18 in all.
Bytes Repeated(const Bytes& pattern, int times, const Bytes& then = {}, int thenTimes = 0)
{
    Bytes bytes;
    for (int time = 0; time < times + thenTimes; ++time) {
        const Bytes& piece = time < times ? pattern : then;
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    return bytes;
}

// Every YUV format has its own layout of black, and a row of a packed one starts with a whole pixel.
TEST_F(Samples, BlackHasNeutralChroma)
{
    constexpr std::uint8_t Y = 0x10;
    constexpr std::uint8_t C = 0x80;
    constexpr std::uint8_t _ = 0xEE; // left as it was
    const struct {
        PixelFormatCode code;
        LONG width;
        LONG height;
        Bytes black;
    } cases[] = {
        {Yuy2, 2, 2, {Y, C, Y, C, _}},
        {Yvyu, 2, 1, {Y, C, Y, C}},
        {Uyvy, 2, 1, {C, Y, C, Y}},
        {Iuyv, 2, 1, {C, Y, C, Y}},
        {Iyu2, 1, 2, {C, Y, C, _, C, Y, C, _}},
        {Iyu1, 4, 2, {C, Y, Y, C, Y, Y, _, _, C, Y, Y, C, Y, Y, _, _}},
        {Y41p, 8, 1, {C, Y, C, Y, C, Y, C, Y, Y, Y, Y, Y}},
        {Iy41, 8, 1, {C, Y, C, Y, C, Y, C, Y, Y, Y, Y, Y}},
        {Y800, 3, 1, {Y, Y, Y, Y}},
        {V210, 6, 1, Repeated({0x00, 0x02, 0x01, 0x20, 0x40, 0x00, 0x08, 0x04}, 16)},
        {Nv12, 2, 2, {Y, Y, Y, Y, C, C, _}},
        {Yv12, 2, 2, {Y, Y, Y, Y, C, C}},
        {I420, 2, 2, {Y, Y, Y, Y, C, C}},
        {Iyuv, 2, 2, {Y, Y, Y, Y, C, C}},
        {Yvu9, 4, 4, Repeated({Y}, 16, {C}, 2)},
        {P010, 2, 2, Repeated({0x00, 0x10}, 4, {0x00, 0x80}, 2)},
        {Rgb24, 1, 1, {0, 0, 0}},
        {Grey16, 1, 1, {0, 0}},
    };
    for (const auto& [code, width, height, black] : cases) {
        SCOPED_TRACE(static_cast<int>(code));
        // The expected bytes also set the sample's size. Yuy2 at 2x2 has 5 bytes here: one row of
        // 4, and a single byte in which no further pixel fits, so it stays. Iyu2 at width 1 pads
        // its 3 bytes to 4 and leaves the padding, while Y800 at width 3 fills the padding too.
        const ComPtr sample = SystemSample(Bytes(black.size(), _));
        ASSERT_EQ(FillBlack(Built(code, width, height), *sample), S_OK);
        EXPECT_EQ(Contents(*sample), black);
    }
}

// FFmpeg, which reads each layout its own way, shows every pixel of the frame black.
TEST_F(Samples, BlackIsBlackToFfmpeg)
{
    // Twelve is two of V210's groups of six pixels, and both sides divide by the 4x4 chroma blocks
    // of Yvu9. The size is repeated as 12x4 in the command below, so change them together.
    constexpr LONG kWidth = 12;
    constexpr LONG kHeight = 4;
    constexpr int kDarkest = 2; // studio black, after rounding
    // Yv12 and Yvu9 store V before U, unlike the FFmpeg formats named for them. Neutral chroma is
    // the same in both planes, so the swap cannot show.
    const std::pair<PixelFormatCode, const char*> kReaders[] = {
        {Yuy2, "-f rawvideo -pix_fmt yuyv422"},
        {Uyvy, "-f rawvideo -pix_fmt uyvy422"},
        {Yvyu, "-f rawvideo -pix_fmt yvyu422"},
        {Nv12, "-f rawvideo -pix_fmt nv12"},
        {I420, "-f rawvideo -pix_fmt yuv420p"},
        {Yv12, "-f rawvideo -pix_fmt yuv420p"},
        {Yvu9, "-f rawvideo -pix_fmt yuv410p"},
        {P010, "-f rawvideo -pix_fmt p010le"},
        {V210, "-f v210"},
    };
    const test::Scratch scratch;
    for (const auto& [code, reader] : kReaders) {
        SCOPED_TRACE(reader);
        const CMediaType type = Built(code, kWidth, kHeight);
        LONG size = 0;
        Check(GetFrameSize(type, size));
        Bytes frame(size_t(size), 0xEE);
        FillBlackBuffer(type, frame);
        WriteBytes(scratch / "frame", frame);
        RunTool({"ffmpeg -v error -y", reader, "-s 12x4 -i", scratch / "frame",
                 "-frames:v 1 -f rawvideo -pix_fmt rgb24", scratch / "rgb"});
        const Bytes rgb = ReadBytes(scratch / "rgb");
        EXPECT_EQ(rgb.size(), size_t(3 * kWidth * kHeight));
        EXPECT_LE(*std::ranges::max_element(rgb), kDarkest);
    }
}

// The format's rows are what counts, not a bit count that the header may give wrong, or as 0.
TEST_F(Samples, APackedFrameIsFilledByItsFormatWhateverBitsItsHeaderGives)
{
    for (const PixelFormatCode code : {Yuy2, Uyvy, Iyu2, Y41p, Y800}) {
        SCOPED_TRACE(static_cast<int>(code));
        const CMediaType type = Built(code, 8, 3);
        // Rows of 64 bytes leave room for the worst case below: 8 pixels at 48 bits would take 48
        // bytes a row, and such an overrun must land in the compared memory.
        Bytes black(3 * 64, 0xEE);
        FillBlackBuffer(type, black);
        for (const WORD bits : {0, 1, 48}) {
            CMediaType misleading = type;
            GetBitmapInfoHeader(misleading)->biBitCount = bits;
            Bytes frame(black.size(), 0xEE);
            FillBlackBuffer(misleading, frame);
            EXPECT_EQ(frame, black) << bits;
        }
    }
}

TEST_F(Samples, AShortPlanarFrameIsFilledInProportion)
{
    SystemSpy spy;
    spy.WatchTrace();
    // The whole frame would be 16 + 2 * 4 = 24 bytes. Of 7 bytes, luma gets 7 * 16 / 24 = 4 and
    // each chroma plane 7 * 4 / 24 = 1, both rounded down, so one byte stays as it was.
    Bytes frame(7, 0xEE);
    FillBlackBuffer(Built(I420, 4, 4), frame);
    EXPECT_EQ(frame, (Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0xEE}));
    EXPECT_THAT(spy.debugger, testing::HasSubstr("ActualLength=7 < (ySize=16) + (uvSize=4) * 2)"));
}

TEST_F(Samples, CopyWhatIsAskedAndWhatFits)
{
    const ComPtr source = SystemSample({1, 2, 3, 4, 5, 6});
    // Two bytes smaller than the source: the copy is cut to 4 bytes and still succeeds.
    const ComPtr target = SystemSample(Bytes(4));
    REFERENCE_TIME start = 10;
    REFERENCE_TIME stop = 20;
    CMediaType type = Built(Yuy2, 2, 1);
    source->SetTime(&start, &stop);
    source->SetMediaType(&type);
    source->SetPreroll(TRUE);
    source->SetSyncPoint(TRUE);

    // Preroll is set on the source but not asked for, so the target must not have it.
    ASSERT_EQ(CopySampleProperties(*source, *target, kSampleTimes | kSampleMediaType | kSampleSyncPoint | kSampleData),
              S_OK);
    EXPECT_EQ(Contents(*target), (Bytes{1, 2, 3, 4}));
    // The variables are swapped on purpose: start held 10 and must now receive the stop time, 20,
    // which shows that the call wrote it.
    EXPECT_EQ(target->GetTime(&stop, &start), S_OK);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(target->IsSyncPoint(), S_OK);
    EXPECT_EQ(target->IsPreroll(), S_FALSE);
    AM_MEDIA_TYPE* copied = nullptr;
    ASSERT_EQ(target->GetMediaType(&copied), S_OK);
    EXPECT_EQ(CMediaType(*MediaTypePtr(copied)), type);
}

TEST_F(Samples, PlanesAreCopiedRowByRow)
{
    const Bytes source = {1, 2, 3, 4, 5, 6};
    Bytes target(6);
    // Three rows of two bytes, written last row first.
    CopyRowsFlipped(target.data(), source.data(), 2, 3);
    EXPECT_EQ(target, (Bytes{5, 6, 3, 4, 1, 2}));
    // Rows of 2 bytes are taken at a source stride of 3, so 3 and 6 are skipped. The last two
    // bytes of the target still come from the flip above.
    EXPECT_EQ(CopyPlane(source.data(), 3, target.data(), 2, 2, 2), 0);
    EXPECT_EQ(target, (Bytes{1, 2, 4, 5, 1, 2}));
    EXPECT_EQ(CopyPlane(nullptr, 3, target.data(), 2, 2, 2), -1);
}

} // namespace
} // namespace vorn::test
