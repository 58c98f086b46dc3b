// Masked answers of the processor probe, one for each kind of kernel table: each codec's choice has to give that
// kind's table, and the table the plain one's results.
#pragma once

#include "trace/system/processor_features.h"

namespace vorn::test {

struct ProbeMask {
    const char* name;
    ProcessorFeatures features;
};

inline constexpr ProbeMask kProbeMasks[] = {
    {"Plain", 0},
    {"Sse2", kSse2Forms},
    {"Avx2", kSse2Forms | kAvx2Forms},
};

// A table that this processor cannot run is chosen all the same, but not run.
inline bool RunsHere(ProcessorFeatures masked)
{
    return Runs(masked, OfferedProcessorFeatures());
}

} // namespace vorn::test
