// What the processor offers.
#pragma once

namespace vorn::jpeg {

// A level is a way of rounding, named for the instructions that it was made for. Each runs on any processor.
enum SimdLevel : int {
    kLevelScalar = 0,
    kLevelMmx = 1,
    kLevelSse = 2,
};

int JpegProbeCpuLevel();
int JpegGetCpuLevel();
int JpegGetProcessorCount();

} // namespace vorn::jpeg
