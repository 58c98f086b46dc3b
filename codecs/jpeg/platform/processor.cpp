#include "codecs/jpeg/platform/processor.h"

#include "trace/system/processor_features.h"

#include <algorithm>
#include <thread>

namespace vorn::jpeg {

// Every x86-64 processor has MMX.
int JpegProbeCpuLevel()
{
    return Runs(kSse2Forms, OfferedProcessorFeatures()) ? kLevelSse : kLevelMmx;
}

int JpegGetCpuLevel()
{
    static const int level = JpegProbeCpuLevel();
    return level;
}

// The standard lets the count be unknown, which is 0; there is always the caller's own processor.
int JpegGetProcessorCount()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace vorn::jpeg
