// The tables that a coding uses when neither the caller nor the stream gives any.
#pragma once

#include "codecs/jpeg/tables/huffman_table.h"
#include "codecs/jpeg/tables/quant_table.h"

namespace vorn::jpeg {

// Components 1 and 2 are chrominance; the fourth, black, is treated like luminance.
constexpr bool IsChroma(int component)
{
    return component == 1 || component == 2;
}

// One component's tables. The lossless sets have only a DC table.
struct JpegTableSet {
    const QuantTable* quant; // in natural order, before scaling
    const HuffmanTable* dc;
    const HuffmanTable* ac;
};

JpegTableSet JpegGetSamplingSet(int samplingSet, int component);

// The example tables of T.81, Annex K.
JpegTableSet JpegGetDefaultSamplingSet(int component);

// What a NITF image without a DQT segment is quantised with: index 1 is the coarsest, 5 the finest.
inline constexpr int kBuiltinQuantTables = 5;
QuantTable JpegBuiltinQuantTable(int index);

} // namespace vorn::jpeg
