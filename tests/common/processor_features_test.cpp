// The probe against the flags that the Linux kernel reads of the same processor.
#include "trace/system/processor_features.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace vorn {
namespace {

std::set<std::string> CpuinfoFlags()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (!line.starts_with("flags"))
            continue;
        std::istringstream words(line.substr(line.find(':') + 1));
        return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    }
    return {};
}

TEST(ProcessorFeatures, AnswerForExactlyTheInstructionSetsOfTheForms)
{
    const std::set<std::string> flags = CpuinfoFlags();
    ASSERT_FALSE(flags.empty());
    // The kernel names LZCNT "abm", and shows AVX only when the system saves the YMM registers.
    const bool avx2 = flags.contains("avx2") && flags.contains("bmi1") && flags.contains("bmi2") &&
                      flags.contains("abm") && flags.contains("avx");
    EXPECT_EQ(Runs(kSse2Forms, OfferedProcessorFeatures()), flags.contains("sse2"));
    EXPECT_EQ(Runs(kAvx2Forms, OfferedProcessorFeatures()), avx2);
    EXPECT_EQ(OfferedProcessorFeatures() & ~(kSse2Forms | kAvx2Forms), 0U);
}

} // namespace
} // namespace vorn
