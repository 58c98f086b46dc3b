/*
 * Adds up the bytes of coded passes by their slope and turns the sums into a floor for the slope.
 * Each call of J2KSlopeHistogram_AddBlock fills the bins from one block; once enough samples have
 * come in, FindFloor reads the bins from the steepest down, and the Trim functions carry the new
 * floor to the precincts that the tiles still hold.
 */
#include "codecs/jpeg2000/codestream/slope_histogram.h"

#include "codecs/jpeg2000/codestream/codestream.h"

#include <utility>

namespace vorn::j2k {
namespace {

constexpr int kCheckpointsPerComponent = 8;

int FindFloor(const J2KSlopeHistogram& histogram)
{
    // Stops in the bin that takes the sum over the target and puts the floor just below it: bin 10
    // gives 10 * 16 - 1 = 159. If the sum of all bins fits, the result is 1.
    int bin = J2KSlopeHistogram::kBins;
    for (std::int64_t bytes = 0; bin > 0 && bytes <= histogram.byteTarget;)
        bytes += histogram.bytes[--bin];
    return std::max(bin * J2KSlopeHistogram::kBinWidth - 1, 1);
}

void Trim(J2KResolution& resolution, int floor)
{
    for (J2KPrecinctSlot& slot : resolution.slots) {
        if (!slot.precinct)
            continue;
        for (J2KPrecinctBand& band : slot.precinct->bands) {
            for (J2KBlockNode& block : band.blocks)
                J2KBlockNode_Trim(block, floor);
        }
    }
}

void Trim(J2KTile& tile, int floor)
{
    for (J2KTileComp& component : tile.components) {
        for (J2KResolution& resolution : component.resolutions)
            Trim(resolution, floor);
    }
}

} // namespace

void J2KSlopeHistogram_AddBlock(J2KCodestream& codestream, const J2KBlockJob& job)
{
    J2KSlopeHistogram& histogram = *codestream.slopeHistogram;
    std::int64_t bytes = 0;
    // A pass of slope 0 hands its bytes on to the next pass with a slope; bytes after the last
    // such pass stay uncounted.
    for (const J2KPass& pass : job.passes) {
        bytes += pass.length;
        if (pass.slope != 0)
            histogram.bytes[pass.slope / J2KSlopeHistogram::kBinWidth] += std::exchange(bytes, 0);
    }

    histogram.samplesSinceCheckpoint += job.region.size.Area();
    if (histogram.samplesSinceCheckpoint < codestream.imageRegion.size.Area() / kCheckpointsPerComponent)
        return;
    histogram.samplesSinceCheckpoint = 0;
    histogram.floor = FindFloor(histogram);
    for (J2KTileEntry& entry : codestream.tiles) {
        if (entry.tile && histogram.floor > 1)
            Trim(*entry.tile, histogram.floor);
    }
}

} // namespace vorn::j2k
