/*
 * Exercises the JPEG codec's big store in both of its forms, a plain heap block and a paging-file
 * mapping seen through a movable view. The tests ask for ranges, write through the returned spans,
 * map other ranges and come back to see whether the bytes were kept. A span is used only until the
 * next map call, since that call may move the view. Ranges at and just past the end pin down the
 * bounds checks.
 */
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/platform/big_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vorn::jpeg {
namespace {

// One byte more than this already gives a mapped store, as the second test shows.
constexpr std::uint64_t kLargestHeapBlock = 0xFFFFFFFE;

TEST(JpegBigBuffer, HandsOutRangesUpToItsSize)
{
    const std::unique_ptr<JpegBigBuffer> store = JpegBigBufCreate(1000);
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->mapping); // small stores are one heap block
    std::span<std::byte> bytes;
    // The range ends exactly at the size, 990 + 10 = 1000, and is allowed; 11 bytes from the same
    // place are not.
    ASSERT_EQ(JpegBigBufMap(store.get(), 990, 10, bytes), kSuccess);
    EXPECT_EQ(bytes.size(), 10u);
    // This is byte 999 of the store; the clearing below must turn it back to 0.
    bytes[9] = std::byte{7};
    EXPECT_EQ(JpegBigBufMap(store.get(), 990, 11, bytes), kBadArgument);
    // An empty range is refused as well when it starts past the end.
    EXPECT_EQ(JpegBigBufMap(store.get(), 1001, 0, bytes), kBadArgument);
    EXPECT_EQ(JpegBigBufMap(store.get(), 1, ~std::uint64_t{0}, bytes), kBadArgument); // no wrap-around
    EXPECT_EQ(JpegBigBufMap(nullptr, 0, 1, bytes), kMissingStore);

    EXPECT_EQ(JpegBigBufZero(store.get(), 1000), kSuccess);
    ASSERT_EQ(JpegBigBufMap(store.get(), 999, 1, bytes), kSuccess);
    EXPECT_EQ(bytes[0], std::byte{0});
    EXPECT_EQ(JpegBigBufZero(store.get(), 1001), kBadArgument);
    EXPECT_EQ(JpegBigBufSync(store.get(), 1000), kSuccess);

    const char text[] = "copied";
    const std::unique_ptr<std::byte[]> copy = JpegDuplicateBlock(text, sizeof text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy.get(), text, sizeof text), 0);
    EXPECT_EQ(JpegDuplicateBlock(nullptr, 4), nullptr);
}

// 4 GB and more go to the paging file, seen through one view at a time.
TEST(JpegBigBuffer, AMappedStoreKeepsWhatIsWrittenAcrossItsViews)
{
    const std::unique_ptr<JpegBigBuffer> store = JpegBigBufCreate(kLargestHeapBlock + 1);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->mapping);
    EXPECT_FALSE(store->block);
    const std::uint64_t granularity = PageMapping::Granularity();

    // A range that starts inside a granule is seen through a view from the granule's start.
    const std::uint64_t into = 4464 % granularity;
    // With a granularity of 65536 this is 196608 + 4464 = 201072, and the view has to start at
    // 196608.
    const std::uint64_t offset = 3 * granularity + into;
    std::span<std::byte> bytes;
    ASSERT_EQ(JpegBigBufMap(store.get(), offset, 100, bytes), kSuccess);
    EXPECT_EQ(store->viewOffset, 3 * granularity);
    EXPECT_EQ(bytes.data(), store->mapping->View().data() + into);
    EXPECT_GE(bytes.size(), 100u);
    bytes[0] = std::byte{1};

    // The store is 0xFFFFFFFF bytes long, so its last byte lies at 0xFFFFFFFE, and the span there
    // can hold no more than that byte.
    const std::uint64_t last = store->size - 1;
    ASSERT_EQ(JpegBigBufMap(store.get(), last, 1, bytes), kSuccess);
    EXPECT_EQ(bytes.size(), 1u);
    bytes[0] = std::byte{2};
    EXPECT_EQ(JpegBigBufMap(store.get(), last, 2, bytes), kBadArgument);

    // A range across two granules gets one view that holds all of it.
    ASSERT_EQ(JpegBigBufMap(store.get(), 2 * granularity - 1, 2, bytes), kSuccess);
    EXPECT_GE(bytes.size(), 2u);
    bytes[0] = bytes[1] = std::byte{3};

    // Both marks are read back after the view has served other ranges.
    ASSERT_EQ(JpegBigBufMap(store.get(), offset, 1, bytes), kSuccess);
    EXPECT_EQ(bytes[0], std::byte{1});
    ASSERT_EQ(JpegBigBufMap(store.get(), last, 1, bytes), kSuccess);
    EXPECT_EQ(bytes[0], std::byte{2});

    // Clearing walks the views.
    EXPECT_EQ(JpegBigBufZero(store.get(), 2 * granularity), kSuccess);
    // Clearing covered the bytes below 2 * granularity: the first byte of this pair was the last
    // one cleared, the second lies just outside and keeps its 3.
    ASSERT_EQ(JpegBigBufMap(store.get(), 2 * granularity - 1, 2, bytes), kSuccess);
    EXPECT_EQ(bytes[0], std::byte{0});
    EXPECT_EQ(bytes[1], std::byte{3});
}

} // namespace
} // namespace vorn::jpeg
