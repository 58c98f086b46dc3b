#include "codecs/jpeg/platform/processor.h"

#include <algorithm>
#include <thread>

namespace vorn::jpeg {

int JpegProbeCpuLevel()
{
    if (__builtin_cpu_supports("sse") || __builtin_cpu_supports("sse2"))
        return kLevelSse;
    return __builtin_cpu_supports("mmx") ? kLevelMmx : kLevelScalar;
}

int JpegGetCpuLevel()
{
    static const int level = JpegProbeCpuLevel();
    return level;
}

bool JpegHasAvx2()
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

// The standard lets the count be unknown, which is 0; there is always the caller's own processor.
int JpegGetProcessorCount()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace vorn::jpeg
