// The shapes of the per-block and per-MCU kernels, and the table of those that have vector forms.
//
// An MCU's samples are its blocks one after the other, each component's row by row. Towards the forward transform an
// 8-bit value v is (v - 128) * 128 and a 12-bit one (v - 2048) * 8; from the inverse transform they are twice that.
#pragma once

#include "codecs/jpeg/tables/block.h"
#include "trace/system/processor_features.h"

#include <cstddef>

namespace vorn::jpeg {

struct JpegState;

// The same block of several MCUs in a row. Such blocks share a table, so a vector can hold more than one.
struct BlockRun {
    const std::int16_t* from;
    std::int16_t* to;
    std::ptrdiff_t stride;
    int count;
};

using ForwardDct = void (*)(const BlockRun&, const JpegEncoderQuantRecord&, bool twelveBit);
using InverseDct = void (*)(const BlockRun&, const JpegDecoderQuantRecord&);

// These convert one MCU, which lies `offset` bytes into each row.
using RowsToBlocks = void (*)(const std::uint8_t* const* rows, std::size_t offset, std::int16_t* blocks);
using BlocksToRows = void (*)(const JpegState&, const std::int16_t* blocks, std::uint8_t* const* rows,
                              std::size_t offset);

// A kernel for each of the YCbCr sampling sets.
template <class Kernel>
struct BySampling {
    Kernel ycc444;
    Kernel ycc422;
    Kernel ycc420;
};

// The default processor level. The plain forms define the results, and the others give the same bits.
struct LevelKernels {
    ForwardDct fdctSse;
    InverseDct idctSse;
    BySampling<RowsToBlocks> bgrToYccMmx;
    BySampling<RowsToBlocks> bgrxToYccMmx;
    BySampling<RowsToBlocks> yuy2ToYcc;
    BySampling<RowsToBlocks> uyvyToYcc;
    BySampling<BlocksToRows> yccToRowsMmx;
};

extern const LevelKernels kPlainKernels;
extern const LevelKernels kSse2Kernels;
extern const LevelKernels kAvx2Kernels;

// The fastest table that runs with the probe's answer; FastestKernels asks the probe.
const LevelKernels& KernelsFor(ProcessorFeatures offered);
const LevelKernels& FastestKernels();

} // namespace vorn::jpeg
