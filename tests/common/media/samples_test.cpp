#include "common/media/samples.h"
#include "tests/common/media/built_type.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

namespace vorn::test {
namespace {

using enum PixelFormatCode;

class Samples : public testing::Test {
protected:
    // One of the system's own samples, holding the bytes and no more.
    ComPtr<IMediaSample> SystemSample(const Bytes& bytes);

    ComApartment apartment;
    std::vector<ComPtr<IMemAllocator>> allocators;
};

ComPtr<IMediaSample> Samples::SystemSample(const Bytes& bytes)
{
    ComPtr<IMemAllocator> allocator;
    Check(allocator.Create(CLSID_MemoryAllocator));
    ALLOCATOR_PROPERTIES wanted{1, static_cast<LONG>(bytes.size()), 1, 0};
    ALLOCATOR_PROPERTIES granted{};
    Check(allocator->SetProperties(&wanted, &granted));
    Check(allocator->Commit());

    ComPtr<IMediaSample> sample;
    BYTE* buffer = nullptr;
    Check(allocator->GetBuffer(&sample, nullptr, nullptr, 0));
    Check(sample->GetPointer(&buffer));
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

TEST_F(Samples, BlackHasNeutralChroma)
{
    const struct {
        PixelFormatCode code;
        Bytes black;
    } cases[] = {
        {Yuy2, {0x10, 0x80, 0x10, 0x80, 0xEE}},
        {Yvyu, {0x10, 0x80, 0x10, 0x80}},
        {Uyvy, {0x80, 0x10, 0x80, 0x10}},
        {Nv12, {0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0xEE}},
        {Rgb24, {0, 0, 0}},
    };
    for (const auto& [code, black] : cases) {
        const ComPtr sample = SystemSample(Bytes(black.size(), 0xEE));
        ASSERT_EQ(FillBlack(Built(code, 2, 2), *sample), S_OK);
        EXPECT_EQ(Contents(*sample), black);
    }
}

TEST_F(Samples, AShortPlanarFrameIsFilledInProportion)
{
    SystemSpy spy;
    spy.WatchTrace();
    Bytes frame(7, 0xEE);
    FillBlackBuffer(Built(I420, 4, 4), frame);
    EXPECT_EQ(frame, (Bytes{0x10, 0x10, 0x10, 0x10, 0x80, 0x80, 0xEE}));
    EXPECT_THAT(spy.debugger, testing::HasSubstr("ActualLength=7 < (ySize=16) + (uvSize=4) * 2)"));
}

TEST_F(Samples, CopyWhatIsAskedAndWhatFits)
{
    const ComPtr source = SystemSample({1, 2, 3, 4, 5, 6});
    const ComPtr target = SystemSample(Bytes(4));
    REFERENCE_TIME start = 10;
    REFERENCE_TIME stop = 20;
    CMediaType type = Built(Yuy2, 2, 1);
    source->SetTime(&start, &stop);
    source->SetMediaType(&type);
    source->SetPreroll(TRUE);
    source->SetSyncPoint(TRUE);

    ASSERT_EQ(CopySampleProperties(*source, *target, kSampleTimes | kSampleMediaType | kSampleSyncPoint | kSampleData),
              S_OK);
    EXPECT_EQ(Contents(*target), (Bytes{1, 2, 3, 4}));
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
    CopyRowsFlipped(target.data(), source.data(), 2, 3);
    EXPECT_EQ(target, (Bytes{5, 6, 3, 4, 1, 2}));
    EXPECT_EQ(CopyPlane(source.data(), 3, target.data(), 2, 2, 2), 0);
    EXPECT_EQ(target, (Bytes{1, 2, 4, 5, 1, 2}));
    EXPECT_EQ(CopyPlane(nullptr, 3, target.data(), 2, 2, 2), -1);
}

} // namespace
} // namespace vorn::test
