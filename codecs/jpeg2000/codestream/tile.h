// A tile, down to its subbands and their partitions (ISO/IEC 15444-1 annex B). Each region is on the grid of its own
// level; `visible` is its part within the code stream's view.
#pragma once

#include "codecs/jpeg2000/packets/precinct.h"
#include "codecs/jpeg2000/packets/sequencer.h"
#include "codecs/jpeg2000/params/store.h"
#include "codecs/jpeg2000/transform/kernel.h"

namespace vorn::j2k {

struct J2KCodestream;
struct J2KTileComp;

struct J2KSubband {
    J2KResolution* resolution = nullptr;
    J2KBand band = kLL;
    J2KRect region;
    J2KRect visible;

    int magnitudeBits = 0;        // Mb of equation E-2
    int shiftedMagnitudeBits = 0; // with the region-of-interest shift
    float step = 0;               // relative to the nominal range
    float energyWeight = 0;       // of a sample's squared error in the picture
    std::optional<float> roiWeight;

    J2KPartition blocks;
    J2KRect blockRange;
    J2KPoint blocksPerPrecinct;

    J2KPoint HighPass() const { return {band >> 1, band & 1}; }
};

struct J2KResolution {
    J2KTileComp* component = nullptr;
    J2KLevelQueue* queue = nullptr; // once a tile that is being written has started
    int number = 0;                 // 0 is the lowest
    int level = 0;                  // of its subbands in the decomposition
    bool takesRoi = false;
    J2KRect region;
    J2KRect visible;

    J2KPartition precincts;
    J2KRect precinctRange;
    std::vector<J2KPrecinctSlot> slots;
    std::vector<J2KSubband> subbands; // LL alone, or HL, LH and HH

    J2KPrecinctSlot& Slot(J2KPoint precinct) { return slots[precinctRange.IndexOf(precinct)]; }
    J2KCodestream& Codestream() const;
};

struct J2KTileComp {
    J2KTile* tile = nullptr;
    int index = 0;
    J2KPoint subsampling;
    J2KRect region;
    J2KRect visible;

    int levels = 0;
    int keptLevels = 0; // by the view
    bool reversible = false;
    J2KKernel kernel;
    J2KPoint blockSize;
    int blockStyle = 0;
    std::vector<J2KResolution> resolutions;
};

struct J2KTile {
    J2KCodestream* codestream = nullptr;
    int index = 0;
    J2KRect region;
    J2KRect visible;
    std::vector<J2KTileComp> components;

    int layers = 0;
    int layersInUse = 0; // by the view
    J2KPoint anchor;
    bool sop = false;
    bool eph = false;
    bool colourTransform = false;
    int tilePartSplits = 0;
    bool writesPlt = false;

    J2KSequencer sequencer;
    std::int64_t precinctCount = 0;
    std::int64_t packetsSequenced = 0;
    std::int64_t packetsDone = 0;
    int tilePartsDone = 0;
    bool started = false;
    bool codingDone = false;

    std::int64_t PacketCount() const { return layers * precinctCount; }
};

inline J2KCodestream& J2KResolution::Codestream() const
{
    return *component->tile->codestream;
}

// Set-up and life cycle

// Builds the tile from its parameters and enters it in the code stream's table.
J2KTile& J2KTile_Create(J2KCodestream& codestream, int index);
// Builds a tile that was read once more in its place, from its parameters and the code stream's flags as they are now,
// for another reading of its tile-parts. Nothing of the earlier reading stays in it.
void J2KTile_Open(J2KTile& tile);
const J2KParams& J2KTile_Params(const J2KTile& tile, J2KKind kind, int component = kEveryComponent);
void J2KTile_SetViewGeometry(J2KTile& tile);
void J2KTile_Start(J2KTile& tile);
// After its last line. The tile is released once its packets are done as well, which may be now.
void J2KTile_Close(J2KTile& tile);
// Destroys the tile and its parameters, and marks its entry as finished.
void J2KTile_Release(J2KTile& tile);

// The hand-over of code-blocks, by their index in the caller's frame. A code stream has one job, so one block is open
// at a time. Null for a block whose precinct is finished.
J2KBlockJob* J2KBlock_Open(const J2KSubband& subband, J2KPoint index);
// The same by the index in the code stream's own frame.
J2KBlockJob* J2KBlock_OpenInStream(const J2KSubband& subband, J2KPoint index);
void J2KBlock_Close(J2KBlockJob& job);

// Queries

// Whether the components in view begin with the three of a colour transform.
bool J2KTile_UsesColourTransform(const J2KTile& tile);
// The bits that the samples of the wavelet transform can need.
int J2KTileComp_GetWorkingPrecision(const J2KTileComp& component);

inline int J2KSubband_GetMagnitudeBits(const J2KSubband& subband)
{
    return subband.magnitudeBits;
}

inline int J2KSubband_GetShiftedMagnitudeBits(const J2KSubband& subband)
{
    return subband.shiftedMagnitudeBits;
}

bool J2KSubband_IsReversible(const J2KSubband& subband);

// The subband's part of a region of its resolution.
J2KRect J2KSubband_MapRegion(const J2KSubband& subband, const J2KRect& region);
// 0 for a reversible subband.
float J2KSubband_GetStep(const J2KSubband& subband);
// The squared error in the picture of a sample as large as the subband's bit-planes reach.
double J2KSubband_GetDistortionScale(const J2KSubband& subband);
double J2KSubband_GetRoiWeight(const J2KSubband& subband);

// The same things in the caller's frame.
J2KRect J2KRegion_GetOriented(const J2KResolution& resolution);
J2KBand J2KSubband_GetOrientedBand(const J2KSubband& subband);
const J2KSubband& J2KResolution_GetOrientedSubband(const J2KResolution& resolution, J2KBand band);
J2KRect J2KSubband_GetVisibleRegionOriented(const J2KSubband& subband);

} // namespace vorn::j2k
