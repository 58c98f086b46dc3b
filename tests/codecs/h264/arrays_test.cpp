// The array allocators: their shapes and sizes, and that a failure anywhere leaves nothing behind.
#include "codecs/h264/support/arrays.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace vorn::test {
namespace {

using namespace h264;

// Holds the blocks that the arrays take, and fails the allocation numbered `failAt` (from 0).
class AllocationSpy {
public:
    explicit AllocationSpy(int failAt = -1) : m_failAt(failAt)
    {
        current = this;
        h264::seam::allocateArray = [](std::size_t bytes) -> void* {
            if (current->m_made++ == current->m_failAt)
                return nullptr;
            void* block = std::malloc(bytes);
            current->m_live.insert(block);
            return block;
        };
        h264::seam::freeArray = [](void* block) {
            EXPECT_EQ(current->m_live.erase(block), 1u) << "a block freed that the arrays did not make";
            std::free(block);
        };
    }
    ~AllocationSpy()
    {
        h264::seam::allocateArray = [](std::size_t bytes) { return std::malloc(bytes); };
        h264::seam::freeArray = [](void* block) { std::free(block); };
        for (void* block : m_live)
            std::free(block);
    }

    int Made() const { return m_made; }
    std::size_t Live() const { return m_live.size(); }

private:
    int m_failAt;
    int m_made = 0;
    std::set<void*> m_live;
    static inline AllocationSpy* current = nullptr;
};

TEST(H264Arrays, TwoDimensionsAreRowsOverOneBlock)
{
    const AllocationSpy spy;
    int** rows = nullptr;
    ASSERT_EQ(get_mem2Dint(&rows, 3, 5), 3 * 5 * 4);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(rows[r], rows[0] + 5 * r);
    EXPECT_EQ(spy.Made(), 2); // the table and the block
    free_mem2Dint(rows);

    std::uint8_t** one = nullptr;
    ASSERT_EQ(get_mem2D(&one, 1, 9), 9);
    one[0][8] = 1;
    free_mem2D(one);

    std::int64_t** wide = nullptr;
    ASSERT_EQ(get_mem2Dint64(&wide, 2, 3), 2 * 3 * 8);
    EXPECT_EQ(wide[1], wide[0] + 3);
    free_mem2Dint64(wide);
    EXPECT_EQ(spy.Live(), 0u);
}

TEST(H264Arrays, HigherDimensionsAreTablesOfLowerOnes)
{
    const AllocationSpy spy;
    int**** blocks = nullptr;
    ASSERT_EQ(get_mem4Dint(&blocks, 2, 3, 4, 5), 2 * 3 * 4 * 5 * 4);
    blocks[1][2][3][4] = 9;
    EXPECT_EQ(blocks[1][2][3], blocks[1][2][0] + 15);
    EXPECT_NE(blocks[0][2][0], blocks[1][2][0]);
    free_mem4Dint(blocks, 2, 3);

    std::uint8_t*** bytes = nullptr;
    ASSERT_EQ(get_mem3D(&bytes, 2, 2, 2), 8);
    free_mem3D(bytes, 2);
    std::int64_t*** longs = nullptr;
    ASSERT_EQ(get_mem3Dint64(&longs, 2, 2, 2), 64);
    free_mem3Dint64(longs, 2);

    // A block per row: rows of one list are not contiguous with each other.
    MotionVectorPair*** mv = nullptr;
    ASSERT_EQ(get_mem_mv(&mv, 2, 3, 4), 2 * 3 * 4 * 8);
    mv[1][2][3][1] = -5;
    free_mv_array(mv, 2, 3);
    EXPECT_EQ(spy.Live(), 0u);
}

TEST(H264Arrays, NullAndEmptyArraysAreHarmless)
{
    const AllocationSpy spy;
    free_mem3Dint(nullptr, 4);
    free_mem4Dint(nullptr, 2, 2);
    free_mem2Dint(nullptr);
    free_mem2D(nullptr); // reported, nothing freed
    free_mv_array(nullptr, 2, 2);

    int** empty = nullptr;
    EXPECT_EQ(get_mem2Dint(&empty, 0, 7), 0);
    ASSERT_NE(empty, nullptr);
    free_mem2Dint(empty);

    // A table whose block is gone is reported and its table still freed.
    int** rows = nullptr;
    ASSERT_EQ(get_mem2Dint(&rows, 2, 2), 16);
    h264::seam::freeArray(rows[0]);
    rows[0] = nullptr;
    free_mem2Dint(rows);
    EXPECT_EQ(spy.Live(), 0u);
}

// Every allocation that an array needs is failed in turn: the call answers -2, nulls the pointer and leaves nothing.
struct Shape {
    const char* name;
    int allocations; // that the whole array takes
    std::function<int(void*& array)> make;
};

// Calls an allocator on a pointer of its own type, passing it in and out as `array`.
template <class Pointer, class Allocator>
int Through(void*& array, const Allocator& allocator)
{
    auto typed = static_cast<Pointer>(array);
    const int result = allocator(&typed);
    array = typed;
    return result;
}

const Shape kShapes[] = {
    {"2D", 2, [](void*& a) { return Through<std::uint8_t**>(a, [](auto p) { return get_mem2D(p, 4, 4); }); }},
    {"3Dint", 1 + 3 * 2, [](void*& a) { return Through<int***>(a, [](auto p) { return get_mem3Dint(p, 3, 4, 4); }); }},
    {"3Dint64", 1 + 2 * 2,
     [](void*& a) { return Through<std::int64_t***>(a, [](auto p) { return get_mem3Dint64(p, 2, 1, 1); }); }},
    {"4Dint", 1 + 2 * (1 + 3 * 2),
     [](void*& a) { return Through<int****>(a, [](auto p) { return get_mem4Dint(p, 2, 3, 2, 2); }); }},
    {"mv", 1 + 2 * (1 + 3),
     [](void*& a) { return Through<MotionVectorPair***>(a, [](auto p) { return get_mem_mv(p, 2, 3, 4); }); }},
};

class H264ArrayFailures : public testing::TestWithParam<Shape> {};

TEST_P(H264ArrayFailures, LeaveNothingBehind)
{
    const Shape& shape = GetParam();
    {
        const AllocationSpy spy;
        void* whole = nullptr;
        ASSERT_GT(shape.make(whole), 0);
        EXPECT_EQ(spy.Made(), shape.allocations);
    }
    for (int failAt = 0; failAt < shape.allocations; ++failAt) {
        const AllocationSpy spy(failAt);
        int anything = 0;
        void* array = &anything; // not null
        EXPECT_EQ(shape.make(array), kNoArray) << failAt;
        EXPECT_EQ(array, nullptr) << failAt;
        EXPECT_EQ(spy.Live(), 0u) << "allocation " << failAt << " failed";
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, H264ArrayFailures, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(H264Arrays, SizesBeyondTheResultAreRefused)
{
    const AllocationSpy spy;
    int*** frames = nullptr;
    EXPECT_EQ(get_mem3Dint(&frames, 1 << 12, 1 << 12, 1 << 12), kNoArray);
    EXPECT_EQ(frames, nullptr);
    int** rows = nullptr;
    EXPECT_EQ(get_mem2Dint(&rows, -1, 4), kNoArray);
    EXPECT_EQ(rows, nullptr);
    EXPECT_EQ(spy.Made(), 0);
}

} // namespace
} // namespace vorn::test
