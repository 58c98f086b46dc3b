// The owner closes each handle exactly once, whichever way it leaves.
#include "trace/system/owner.h"

#include <gmock/gmock.h>

#include <vector>

namespace vorn {
namespace {

using testing::ElementsAre;

// Handles are numbers, -1 holds nothing, and -2 is a second value for nothing, as some calls answer.
struct CountingCloser {
    static constexpr int kNone = -1;
    static int Adopt(int handle) { return handle == -2 ? kNone : handle; }
    void operator()(int handle) const { closed->push_back(handle); }
    std::vector<int>* closed = nullptr;
};
using Counted = Owner<int, CountingCloser>;

TEST(Owner, ClosesEachHandleOnce)
{
    std::vector<int> closed;
    {
        Counted first(1, {&closed});
        Counted moved(std::move(first));
        EXPECT_FALSE(first);
        Counted second(2, {&closed});
        second = std::move(moved); // closes 2
        Counted none(-2, {&closed});
        EXPECT_FALSE(none);
        EXPECT_EQ(none.Get(), -1);
        Counted put(3, {&closed});
        *put.Put() = 4; // closes 3
        Counted detached(5, {&closed});
        EXPECT_EQ(detached.Detach(), 5);
        Counted reset(6, {&closed});
        reset.Reset();
        reset.Reset();
    }
    EXPECT_THAT(closed, ElementsAre(2, 3, 6, 4, 1));
}

} // namespace
} // namespace vorn
