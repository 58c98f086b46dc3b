#include "tests/support/checkers.h"

#include <gtest/gtest.h>

namespace vorn::test {
namespace {

// Every verdict of a checker passes through here, so a failure must not get lost on the way.
TEST(Checkers, FailuresAndMissingProgramsAreNoticed)
{
    const Outcome outcome = TryTool({"echo", Path("/it's here"), ">&2; exit", 3});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.output, "/it's here\n");
    EXPECT_THROW(RunTool({"false"}), std::runtime_error);
    EXPECT_THROW(TryTool({"no-such-checker"}), std::runtime_error);
    EXPECT_LT(Psnr(Photograph(32, 24, 3), Noise(32, 24, 3)), 15);
}

} // namespace
} // namespace vorn::test
