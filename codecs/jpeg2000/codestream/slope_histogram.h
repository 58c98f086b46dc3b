// An early bound on the slope threshold, for a client that would spend less time and memory on passes that its byte
// target leaves out. Blocks then stop by a rule of thumb, so the stream can differ slightly from that of full coding.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"

namespace vorn::j2k {

struct J2KCodestream;

struct J2KSlopeHistogram {
    static constexpr int kBinWidth = 16;
    static constexpr int kBins = 4096;

    std::int64_t byteTarget = 0;
    std::vector<std::int64_t> bytes = std::vector<std::int64_t>(kBins);
    std::int64_t samplesSinceCheckpoint = 0;
    int floor = 1; // the passes above this slope exceed the target already
};

// Counts a coded block. At a checkpoint it raises the floor, and trims every stored block to it.
void J2KSlopeHistogram_AddBlock(J2KCodestream& codestream, const J2KBlockJob& job);

} // namespace vorn::j2k
