// What the processor runs of the instruction sets that the kernels' vector forms are compiled for.
#pragma once

namespace vorn {

// One bit for each kind of vector form. A kernel table needs all the bits of its kind.
using ProcessorFeatures = unsigned;

inline constexpr ProcessorFeatures kSse2Forms = 0x1; // SSE2
// The *_avx2.cpp forms are compiled with -mavx2 -mbmi -mbmi2 -mlzcnt, so they need all four, and a system that saves
// the YMM registers. Without LZCNT its instruction runs as BSR and counts wrong without a fault.
inline constexpr ProcessorFeatures kAvx2Forms = 0x2;

// Asked of the processor once. Tests pass a masked answer to the choices of the kernel tables.
ProcessorFeatures OfferedProcessorFeatures();

// Whether a table whose kind needs `needed` runs with the answer `offered`.
constexpr bool Runs(ProcessorFeatures needed, ProcessorFeatures offered)
{
    return (needed & ~offered) == 0;
}

} // namespace vorn
