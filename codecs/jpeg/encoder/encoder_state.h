// The encoder's own part of the state.
#pragma once

#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/io/bit_writer.h"
#include "codecs/jpeg/kernels/kernels.h"
#include "codecs/jpeg/tables/optimal_table.h"

#include <string>

namespace vorn::jpeg {

// Supplies the body of an application segment, or a thumbnail for APP0; nothing, if there is none. A result other than
// 0 ends the encode.
using SegmentProvider = std::function<int(int marker, std::vector<std::uint8_t>& bytes)>;

enum class Thumbnail {
    None,
    Pixels, // width, height and bits per pixel, then the palette if any, and the pixels
    Jpeg,
};

// Luminance first, then chrominance.
struct SymbolStatistics {
    std::array<SymbolCounts, 2> dc{};
    std::array<SymbolCounts, 2> ac{};
};

struct EncoderWork {
    RowsToBlocks converter = nullptr;
    JpegBitWriter bits;
    int restartCountdown = 0;
    int nextRestart = 0;
    std::uint64_t avi1Position = kEndOfStream;

    PerComponent<int> rowA{}; // lossless: the last pixel coded
    PerComponent<int> rowB{}; // and the first pixel of its row
    std::vector<std::uint16_t> losslessRow;
    std::vector<std::int16_t> differences;

    bool countSymbols = false;
    SymbolStatistics symbolStatistics;
    std::vector<std::uint8_t> correctionBits; // of a refinement scan, pending with the end-of-band run
};

struct EncoderState {
    std::string commentRecord;
    SegmentProvider segmentProvider;
    Thumbnail thumbnailWanted = Thumbnail::None;
    EncoderWork work;
};

} // namespace vorn::jpeg
