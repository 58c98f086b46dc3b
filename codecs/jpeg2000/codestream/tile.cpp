// A tile between its set-up and its release, and the queries on its parts.
#include "codecs/jpeg2000/codestream/codestream.h"

#include <cmath>
#include <utility>

namespace vorn::j2k {
namespace {

// A corner precinct of a single low-pass sample has no code-block whose closing could queue it.
void QueueEmptyCorners(J2KResolution& resolution)
{
    // At the lowest resolution the sample belongs to LL and so has a code-block.
    if (resolution.number == 0 || resolution.precinctRange.Empty())
        return;
    const J2KPoint first = resolution.precinctRange.start;
    const J2KPoint last = resolution.precinctRange.End() - kUnit;
    for (const J2KPoint corner : {first, J2KPoint{first.y, last.x}, J2KPoint{last.y, first.x}, last}) {
        const J2KRect region = J2KPrecinct_Region(resolution, corner);
        // With both coordinates even, as at (4, 6), the one sample goes to the low-pass side on
        // both axes, and HL, LH and HH get nothing from this precinct.
        const bool lowPassOnly = region.size == kUnit && region.start.y % 2 == 0 && region.start.x % 2 == 0;
        // Corners coincide where the range is one precinct wide or high. The test of the slot
        // keeps such a precinct from being queued twice.
        if (lowPassOnly && !resolution.Slot(corner).precinct)
            J2KLevelQueue_AppendPrecinct(*resolution.queue, *J2KPrecinct_Acquire(resolution, corner));
    }
}

void JoinLevelQueues(J2KTileComp& component)
{
    // Queues go by reduction, where 0 is full size: with 3 levels, reduction 1 is resolution 2.
    // The loop runs past the component's own levels so that the deeper queues also learn of the
    // tile, with `present` false.
    for (int reduction = 0; reduction <= kMaxLevels; ++reduction) {
        J2KLevelQueue& queue = component.tile->codestream->Queue(reduction, component.index);
        const bool present = reduction <= component.levels;
        J2KLevelQueue_AddTileArea(queue, component.region.Reduced(kUnit << reduction).size.Area(), present);
        if (present) {
            J2KResolution& resolution = component.resolutions[component.levels - reduction];
            // Has to be set before the corners are queued, which goes through this pointer.
            resolution.queue = &queue;
            QueueEmptyCorners(resolution);
        }
    }
}

const J2KOrientation& OrientationOf(const J2KSubband& subband)
{
    return subband.resolution->Codestream().orientation;
}

J2KBand Oriented(J2KBand band, const J2KOrientation& orientation)
{
    // Transposing swaps HL and LH. The table is its own inverse, so it serves from the caller's
    // frame to the stream's and back.
    constexpr J2KBand kTransposed[] = {kLL, kLH, kHL, kHH};
    return orientation.transpose ? kTransposed[band] : band;
}

} // namespace

void J2KTile_Start(J2KTile& tile)
{
    // Later calls do nothing, so the tile is counted as open once and its area enters the queues
    // once.
    if (std::exchange(tile.started, true))
        return;
    ++tile.codestream->openTiles;
    if (tile.codestream->sink) {
        for (J2KTileComp& component : tile.components)
            JoinLevelQueues(component);
    }
}

void J2KTile_Close(J2KTile& tile)
{
    // The count goes down only for a tile that was started, which keeps it in balance with
    // J2KTile_Start.
    if (std::exchange(tile.started, false))
        --tile.codestream->openTiles;
    tile.codingDone = true;
    // A tile that is being read has no packets left to write and goes at once. One being written
    // may still wait for its packets; then J2KTile_WritePackets releases it after the last of
    // them.
    if (tile.codestream->source || tile.packetsDone == tile.PacketCount())
        J2KTile_Release(tile);
}

void J2KTile_Release(J2KTile& tile)
{
    J2KCodestream& codestream = *tile.codestream;
    J2KPrecinctStore_UnparkTile(codestream.precinctStore, tile);
    for (const J2KKind kind : {J2KKind::COD, J2KKind::QCD, J2KKind::RGN, J2KKind::POC, J2KKind::ORG})
        J2KParams_Destroy(*J2KParams_Find(codestream.params, kind, tile.index, kEveryComponent));
    // This destroys the tile, so the reference passed in is dead from here on, and whatever needs
    // the tile has to come before.
    codestream.tiles[tile.index] = {nullptr, true};
}

J2KBlockJob* J2KBlock_Open(const J2KSubband& subband, J2KPoint index)
{
    return J2KBlock_OpenInStream(subband, J2KGeometry_PointToStream(OrientationOf(subband), index));
}

J2KBlockJob* J2KBlock_OpenInStream(const J2KSubband& subband, J2KPoint index)
{
    J2KResolution& resolution = *subband.resolution;
    Require(J2KRect_Intersects(subband.blockRange, {index, kUnit}));
    // Floor division finds the precinct: with 4 blocks per precinct on an axis, block 9 lies in
    // precinct 2.
    J2KPrecinct* precinct = J2KPrecinct_Acquire(resolution, J2KUtil_FloorDiv(index, subband.blocksPerPrecinct));
    if (!precinct || precinct->blocksOutstanding == 0)
        return nullptr;
    // The bands of a precinct run parallel to the subbands of its resolution, so `subband` must be
    // the element in that vector and not a copy.
    J2KPrecinctBand& band = precinct->bands[&subband - resolution.subbands.data()];

    J2KBlockJob& job = resolution.Codestream().blockJob;
    job.region = subband.blocks.Cell(index).Clipped(subband.region);
    job.visible = job.region.Clipped(subband.visible);
    // From here `visible` counts from the block's corner: a block from 64 that is visible from 70
    // gets 6. The clipping above needs the absolute position, so it comes first.
    job.visible.start = job.visible.start - job.region.start;
    job.style = resolution.component->blockStyle;
    job.band = subband.band;
    job.bitPlanes = subband.shiftedMagnitudeBits;
    job.precinct = precinct;
    job.node = &band.blocks[band.blockRange.IndexOf(index)];
    return &job;
}

void J2KBlock_Close(J2KBlockJob& job)
{
    // A null precinct marks the job as closed. The job's other fields stay valid for the steps
    // below.
    J2KPrecinct& precinct = *std::exchange(job.precinct, nullptr);
    J2KCodestream& codestream = precinct.resolution->Codestream();
    const bool complete = --precinct.blocksOutstanding == 0;
    // When reading, the block's data has been used up and is freed now; the last block takes the
    // whole precinct with it. The node lies in the precinct, so it is cleared before that.
    if (codestream.source) {
        job.node->passes.clear();
        job.node->bytes.Truncate(0);
        if (complete)
            J2KPrecinct_Drop(precinct);
        return;
    }
    // The passes are stored before the precinct is queued, so a queued precinct has the data of
    // all its blocks.
    J2KBlockNode_StorePasses(*job.node, job);
    if (complete)
        J2KLevelQueue_AppendPrecinct(*precinct.resolution->queue, precinct);
    if (codestream.slopeHistogram)
        J2KSlopeHistogram_AddBlock(codestream, job);
}

bool J2KTile_UsesColourTransform(const J2KTile& tile)
{
    const J2KView& view = tile.codestream->view;
    return tile.colourTransform && view.firstComponent == 0 && view.componentCount >= 3;
}

int J2KTileComp_GetWorkingPrecision(const J2KTileComp& component)
{
    constexpr int kReversibleHeadroom = 4;
    constexpr int kIrreversibleHeadroom = 8;
    const J2KTile& tile = *component.tile;
    // The transform flag adds one bit on the reversible path: 8-bit samples need 8 + 4 + 1 = 13
    // with it and 12 without. On the irreversible path they get 16 either way.
    return tile.codestream->components[component.index].precision +
           (component.reversible ? kReversibleHeadroom + tile.colourTransform : kIrreversibleHeadroom);
}

J2KRect J2KSubband_MapRegion(const J2KSubband& subband, const J2KRect& region)
{
    return subband.band == kLL ? region : J2KUtil_SubbandRegion(region, subband.HighPass());
}

bool J2KSubband_IsReversible(const J2KSubband& subband)
{
    return subband.resolution->component->reversible;
}

float J2KSubband_GetStep(const J2KSubband& subband)
{
    return J2KSubband_IsReversible(subband) ? 0 : subband.step;
}

double J2KSubband_GetDistortionScale(const J2KSubband& subband)
{
    // The step times two to the number of bit-planes: a step of 1/256 with 10 planes reaches 4,
    // which is squared to 16 before weighting.
    const double range = std::ldexp(double{subband.step}, subband.shiftedMagnitudeBits);
    return range * range * subband.energyWeight;
}

double J2KSubband_GetRoiWeight(const J2KSubband& subband)
{
    const double weight = subband.roiWeight.value_or(1);
    // The weight applies to amplitudes, so it is squared for use on squared errors: 0.5 becomes
    // 0.25. A missing or negative one counts as 1.
    return weight >= 0 ? weight * weight : 1;
}

J2KRect J2KRegion_GetOriented(const J2KResolution& resolution)
{
    return J2KGeometry_RegionFromStream(resolution.Codestream().orientation, resolution.region);
}

J2KBand J2KSubband_GetOrientedBand(const J2KSubband& subband)
{
    return Oriented(subband.band, OrientationOf(subband));
}

const J2KSubband& J2KResolution_GetOrientedSubband(const J2KResolution& resolution, J2KBand band)
{
    // Subtracting the first band turns a band into an index: above the lowest resolution the list
    // starts with HL, so LH is at 1. At the lowest, LL is at 0.
    return resolution.subbands[Oriented(band, resolution.Codestream().orientation) - resolution.subbands[0].band];
}

J2KRect J2KSubband_GetVisibleRegionOriented(const J2KSubband& subband)
{
    // High-pass sample n stands at 2n + 1, so a mirror makes it -n - 1.
    const J2KOrientation& orientation = OrientationOf(subband);
    J2KRect region = J2KGeometry_RegionFromStream(orientation, subband.visible);
    // The general mapping takes n to -n, so axes that are both mirrored and high-pass need one
    // more step down. Sample 3 stands at 7; its mirror at -7 is 2 * -4 + 1, hence sample -4. The
    // size does not change.
    region.start = region.start - orientation.Transposed(subband.HighPass()) * orientation.Mirrors();
    return region;
}

} // namespace vorn::j2k
