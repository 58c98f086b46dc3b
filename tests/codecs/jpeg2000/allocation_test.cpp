// A program of its own, because it replaces the allocator.
#include "tests/codecs/jpeg2000/frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

// The allocation that counts this down to zero fails.
long g_untilFailure = 0;

} // namespace

// The scalar and array forms below come through here, so each allocation counts once. From 0 the
// count goes negative and nothing fails.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return --g_untilFailure == 0 ? nullptr : std::malloc(size);
}

void* operator new(std::size_t size)
{
    void* memory = operator new(size, std::nothrow);
    return memory ? memory : throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// Memory comes from malloc, so every form of delete must end in this free.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace vorn::j2k {
namespace {

TEST(Jpeg2000, EveryFailedAllocationIsReported)
{
    for (const Frame& frame : {Frame(test::Noise(20, 12, 1)), Frame(test::Noise(40, 24, 1), 2)}) {
        test::Bytes output(frame.desc.Capacity);
        // Each round fails one allocation later than the last, until the encoder finishes before
        // the count runs out.
        for (long failing = 1;; ++failing) {
            J2KImageDesc desc = frame.desc;
            g_untilFailure = failing;
            const J2KResult result = J2KCompressImage(frame.pixels.data(), output.data(), &desc);
            // Disarms the counter before the assertions can allocate. With failing at 5, a fifth
            // allocation leaves 0 or less, while only four leave 1: nothing failed.
            const bool failed = std::exchange(g_untilFailure, 0) <= 0;
            ASSERT_EQ(result, failed ? kOutOfMemory : kSuccess) << "allocation " << failing;
            if (!failed) {
                // Were the replaced operators not in use, the first round would already succeed,
                // with failing at 1.
                EXPECT_GT(failing, 100);
                break;
            }
        }
    }
}

} // namespace
} // namespace vorn::j2k
