// The encoder's frame driver: one JpegEncodeBegin, then JpegEncodeRows until the progress is empty.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/jpeg/platform/processor.h"

#include <functional>

namespace vorn::jpeg {

// Checks the request, installs the tables and writes the headers.
int JpegEncodeBegin(JpegState& state);

// `rows` point at the pixels of state.bands.limit; `progress` receives the rectangle that the next call reads.
int JpegEncodeRows(JpegState& state, SourceRows rows, JpegScanProgress& progress);

// Codes a whole bitmap, given by all its rows, through as many calls as the band size takes.
int JpegEncodeImage(JpegState& state, SourceRows image);

inline constexpr int kSequential = 0;

// What JpegEncodeMemory leaves to the processor and to its defaults.
struct JpegEncodeTuning {
    int simdLevel = JpegGetCpuLevel();
    // kSequential, or the number of scans of a progressive image: up to ten, the best script when negative.
    int progressiveScans = kSequential;
    // Sets what no argument reaches, such as the application segments' sources, once the request is filled in.
    std::function<void(JpegState&)> adjust{};
};

// JpegEncodeMemory at another processor level, or as a progressive image.
int JpegEncodeMemoryTuned(const JpegEncodeTuning& tuning, const void* pixels, const BitmapHeader* bitmap, void* output,
                          std::uint32_t* size, int quality, std::uint32_t options, int format,
                          const void* overridePixels = nullptr, int overrideRows = 0);

} // namespace vorn::jpeg
