// Builds a tile from its parameters. They may come from a stream, so every one is checked here.
#include "codecs/jpeg2000/codestream/codestream.h"
#include "codecs/jpeg2000/codestream/profile.h"

#include <cmath>

namespace vorn::j2k {
namespace {

constexpr int kMinBlockSide = 4;
constexpr int kMaxBlockArea = 4096;
constexpr int kMaxGuardBits = 7;
constexpr int kMaxExponent = 31;
constexpr int kMaxRoiShift = 255;
constexpr int kAllBlockStyles = 63;

// The squared norms of the columns of the inverse colour transforms.
constexpr float kReversibleColourWeights[] = {3.0F, 0.6875F, 0.6875F};
// For the second component, for instance, 0.344136² + 1.772² = 3.2584.
constexpr float kIrreversibleColourWeights[] = {3.0F, 3.2584136F, 2.4755945F};

// Both bounds are allowed. A missing value fails just as one out of range does.
int GetInRange(const J2KParams& object, const J2KAttributeSpec& name, int low, int high, int record = 0)
{
    const int value = Required(J2KParams_GetInt(object, name, record));
    Require(value >= low && value <= high);
    return value;
}

const J2KParams& ParamsOf(const J2KTileComp& component, J2KKind kind)
{
    return J2KTile_Params(*component.tile, kind, component.index);
}

void SetUpQuantisation(J2KSubband& subband)
{
    const J2KTileComp& component = *subband.resolution->component;
    const J2KParams& qcd = ParamsOf(component, J2KKind::QCD);
    const int levelsAboveLowest = std::max(subband.resolution->number - 1, 0);
    // Records run from LL at 0 through HL, LH and HH of each resolution in turn: resolution 1 has
    // 1 to 3, and HL of resolution 2 has 3 * 1 + 1 = 4.
    const int record = 3 * levelsAboveLowest + subband.band;

    int exponent = 0;
    if (component.reversible) {
        exponent = GetInRange(qcd, attr::Sqcd_R, 0, kMaxExponent, record);
        // One integer step of the samples, relative to the nominal range: 1/256 for 8 bits.
        subband.step = std::ldexp(1.0F, -component.tile->codestream->components[component.index].precision);
    } else {
        const bool derived = Required(J2KParams_GetBool(qcd, attr::Sqcd_D));
        // In the derived style a single step is given, for LL, and the others follow from it by
        // doubling with each resolution above 1: resolution 3 has four times the given step.
        const float given = std::abs(Required(J2KParams_GetFloat(qcd, attr::Sqcd_S, derived ? 0 : record)));
        subband.step = std::ldexp(given, derived ? levelsAboveLowest : 0);
        // Zero, subnormal, infinite and NaN steps stop here, so ilogb below sees a number with a
        // proper exponent.
        Require(std::isnormal(subband.step));
        // The exponent is read back from the step: 0.01 lies between 2^-7 and 2^-6, which gives 7.
        // Steps of 1 and more give 0.
        exponent = std::max(-std::ilogb(subband.step), 0);
    }
    // With 2 guard bits and exponent 7 there are 2 + 7 - 1 = 8 magnitude bits.
    subband.magnitudeBits = GetInRange(qcd, attr::Sqcd_G, 0, kMaxGuardBits) + exponent - 1;

    const J2KParams& rgn = ParamsOf(component, J2KKind::RGN);
    // A component without a region of interest has no shift, and then both bit counts are equal.
    const int shift = J2KParams_GetInt(rgn, attr::Srgn_Shift).value_or(0);
    Require(shift >= 0 && shift <= kMaxRoiShift);
    subband.shiftedMagnitudeBits = subband.magnitudeBits + shift;
    subband.roiWeight = J2KParams_GetFloat(rgn, attr::Srgn_H);
}

float EnergyWeight(const J2KSubband& subband)
{
    const J2KTileComp& component = *subband.resolution->component;
    // The energy of a two-dimensional basis function is the product of those on its axes, so HL
    // takes the low-pass filter for y and the high-pass one for x.
    const auto energy = [&](Coord highPass) {
        const J2KFilter filter = highPass ? kSynthesisHigh : kSynthesisLow;
        return J2KKernel_BasisEnergy(component.kernel, filter, subband.resolution->level);
    };
    const float weight = energy(subband.HighPass().y) * energy(subband.HighPass().x);
    // The colour transform mixes the first three components; an error in any further one reaches
    // the picture unchanged.
    if (!component.tile->colourTransform || component.index >= 3)
        return weight;
    return weight * (component.reversible ? kReversibleColourWeights : kIrreversibleColourWeights)[component.index];
}

// B.7: no code-block reaches over its precinct, which is half as large in the subbands above the lowest.
void SetUpBlocks(J2KSubband& subband)
{
    const J2KResolution& resolution = *subband.resolution;
    const J2KPoint precinctSize =
        J2KUtil_FloorDiv(resolution.precincts.cellSize, subband.band == kLL ? kUnit : J2KPoint{2, 2});
    // The factor is 0 on a high-pass axis, where the blocks are counted from 0, and 1 on a
    // low-pass axis, which keeps the origin of the precincts.
    subband.blocks = {resolution.precincts.origin * (kUnit - subband.HighPass()),
                      Min(resolution.component->blockSize, precinctSize)};
    // Comes before the division by the cell size: a precinct side of 1 halves to 0 in the subbands
    // above the lowest resolution.
    Require(J2KUtil_CheckFlagsAndSizes(subband.blocks));
    subband.blocksPerPrecinct = J2KUtil_FloorDiv(precinctSize, subband.blocks.cellSize);
    subband.blockRange = J2KUtil_GridRange(subband.blocks, subband.region);
}

void AddSubband(J2KResolution& resolution, J2KBand band)
{
    J2KSubband& subband = resolution.subbands.emplace_back();
    // The helpers below reach the component and the tile through this pointer, and the region
    // depends on the band, so both are set first.
    subband.resolution = &resolution;
    subband.band = band;
    subband.region = J2KSubband_MapRegion(subband, resolution.region);
    subband.energyWeight = EnergyWeight(subband);
    SetUpQuantisation(subband);
    SetUpBlocks(subband);
}

void SetUpPrecincts(J2KResolution& resolution, int reduction)
{
    const J2KParams& cod = ParamsOf(*resolution.component, J2KKind::COD);
    J2KTile& tile = *resolution.component->tile;
    // Without sizes of their own, precincts take the largest side.
    J2KPoint size{kMaxPrecinctSide, kMaxPrecinctSide};
    if (Required(J2KParams_GetBool(cod, attr::Scod_Precincts)))
        size = Required(J2KParams_GetPair(cod, attr::SPcod_Precincts, reduction));
    resolution.precincts = {tile.anchor, size};
    Require(J2KUtil_CheckFlagsAndSizes(resolution.precincts) && std::max(size.y, size.x) <= kMaxPrecinctSide);

    resolution.precinctRange = J2KUtil_GridRange(resolution.precincts, resolution.region);
    if (tile.codestream->samplelessPrecincts && resolution.precinctRange.Empty()) {
        // B-16 counts from the cell of the region's start to the cell of its end: one cell on an axis where the
        // region is empty and its edge falls inside a cell.
        const J2KRect& region = resolution.region;
        const J2KPoint first = J2KUtil_FloorDiv(region.start - tile.anchor, size);
        // For cells of 4, an empty axis at 5 runs from floor(5 / 4) = 1 to ceil(5 / 4) = 2 and has
        // one cell; at 4 both are 1 and it has none.
        resolution.precinctRange = {first, J2KUtil_CeilDiv(region.End() - tile.anchor, size) - first};
    }
    const Coord count = resolution.precinctRange.size.Area();
    // Asked before the slots are allocated, as the count follows from parameters that may be far
    // too large. The extra one makes a resolution without precincts count as well.
    J2KCodestream_AllowRecords(*tile.codestream, count + 1);
    resolution.slots.resize(count);
    // Summed over all components and resolutions; J2KTile::PacketCount multiplies it by the
    // layers.
    tile.precinctCount += count;
}

void SetUpResolution(J2KTileComp& component, int number)
{
    J2KResolution& resolution = component.resolutions[number];
    const int reduction = component.levels - number;
    resolution.component = &component;
    resolution.number = number;
    // Resolutions 0 and 1 come from the same decomposition step and share its level: with 5
    // levels, the numbers 0 to 5 have the levels 5, 5, 4, 3, 2, 1.
    resolution.level = component.levels - std::max(number - 1, 0);
    // If the attribute is missing, the comparison with the empty optional is false, and no
    // resolution takes part.
    resolution.takesRoi = resolution.level <= J2KParams_GetInt(ParamsOf(component, J2KKind::RGN), attr::Srgn_V);
    resolution.region = component.region.Reduced(kUnit << reduction);
    SetUpPrecincts(resolution, reduction);

    if (number == 0)
        return AddSubband(resolution, kLL);
    // The order has to stay that of the band values, as J2KResolution_GetOrientedSubband works out
    // the index from them.
    for (const J2KBand band : {kHL, kLH, kHH})
        AddSubband(resolution, band);
}

void SetUpComponent(J2KTile& tile, int index)
{
    J2KTileComp& component = tile.components[index];
    component.tile = &tile;
    component.index = index;
    component.subsampling = tile.codestream->components[index].subsampling;
    component.region = tile.region.Reduced(component.subsampling);

    const J2KParams& cod = ParamsOf(component, J2KKind::COD);
    component.levels = GetInRange(cod, attr::SPcod_DecompLevels, 0, kMaxLevels);
    component.reversible = Required(J2KParams_GetBool(cod, attr::Srev));
    component.kernel = J2KKernel_Create(Required(J2KParams_GetInt(cod, attr::SPcod_Wavelet)), component.reversible);
    component.blockStyle = GetInRange(cod, attr::SPcod_ACModes, 0, kAllBlockStyles);
    const J2KPoint block = component.blockSize = Required(J2KParams_GetPair(cod, attr::SPcod_XYBlock));
    Require(J2KUtil_IsPowerOfTwo(block) && std::min(block.y, block.x) >= kMinBlockSide &&
            block.Area() <= kMaxBlockArea);

    // Sized once, before any resolution is set up: subbands keep pointers to their resolution, and
    // growing the vector later would leave them dangling.
    component.resolutions.resize(component.levels + 1);
    for (int number = 0; number <= component.levels; ++number)
        SetUpResolution(component, number);
}

// The transform combines samples at the same position, so its three components need equal
// subsampling, and they must share one path, reversible or not. It runs after the components are
// set up, since it compares what they hold by then.
void CheckColourTransform(const J2KTile& tile)
{
    Require(tile.components.size() >= 3);
    for (const int c : {1, 2}) {
        Require(tile.components[c].reversible == tile.components[0].reversible &&
                tile.components[c].subsampling == tile.components[0].subsampling);
    }
}

void J2KTile_Init(J2KTile& tile)
{
    // The flags and the anchor are read before the components, whose energy weights and precincts
    // depend on them.
    const J2KParams& cod = J2KTile_Params(tile, J2KKind::COD);
    tile.sop = Required(J2KParams_GetBool(cod, attr::Scod_SOP));
    tile.eph = Required(J2KParams_GetBool(cod, attr::Scod_EPH));
    tile.colourTransform = Required(J2KParams_GetBool(cod, attr::SGcod_ColorTrans));
    tile.anchor = Required(J2KParams_GetPair(cod, attr::Scod_ALB));
    tile.layers = GetInRange(cod, attr::SGcod_Layers, 1, kMaxLayers);

    const J2KParams& org = J2KTile_Params(tile, J2KKind::ORG);
    tile.tilePartSplits = J2KParams_GetInt(org, attr::Ltwx).value_or(0);
    tile.writesPlt = J2KParams_GetBool(org, attr::Lzwlt).value_or(false);

    // Resolutions point to their component, so this vector must not be resized afterwards.
    tile.components.resize(tile.codestream->components.size());
    for (int c = 0; c < std::ssize(tile.components); ++c)
        SetUpComponent(tile, c);
    if (tile.colourTransform)
        CheckColourTransform(tile);
    J2KSequencer_Init(tile);
    // Comes last, as it fills in the visible part of subbands that have to exist by then.
    J2KTile_SetViewGeometry(tile);
}

} // namespace

J2KTile& J2KTile_Create(J2KCodestream& codestream, int index)
{
    // On the heap from the start, so the pointers that the components take to the tile still hold
    // when the table takes it over.
    auto tile = std::make_unique<J2KTile>();
    tile->codestream = &codestream;
    tile->index = index;
    tile->region = codestream.tiling.Cell(codestream.tileRange.PointAt(index)).Clipped(codestream.imageRegion);
    // The tile enters the table at the end, once its parameters have passed the checks.
    J2KTile_Init(*tile);

    // One tile outside the profile marks the whole stream; EndStream then takes the claim out of
    // the header.
    if (!J2KTile_KeepsToProfile(*tile, codestream.profile))
        codestream.profile = kLeftProfile;
    if (index == 0)
        codestream.keepsEveryPass = tile->components[0].reversible;
    return *(codestream.tiles[index].tile = std::move(tile));
}

void J2KTile_Open(J2KTile& tile)
{
    J2KCodestream& codestream = *tile.codestream;
    J2KPrecinctStore_UnparkTile(codestream.precinctStore, tile);
    // What the tile holds goes with its old records; their code-block chunks go back to the server.
    J2KTile fresh;
    fresh.codestream = &codestream;
    fresh.index = tile.index;
    fresh.region = tile.region;
    // Assigning over the old tile resets its counters and flags along with its partitions.
    // J2KTile_Init has to follow and not precede this, because the components store the address of
    // the tile they are set up in, and that of `fresh` ends with this function.
    tile = std::move(fresh);
    J2KTile_Init(tile);
}

const J2KParams& J2KTile_Params(const J2KTile& tile, J2KKind kind, int component)
{
    const J2KParams* object = J2KParams_Find(tile.codestream->params, kind, tile.index, component);
    Require(object != nullptr);
    return *object;
}

// Works from the regions, the levels, the layers and the view alone and overwrites just what it
// derives, so it can run again after the view has changed.
void J2KTile_SetViewGeometry(J2KTile& tile)
{
    const J2KView& view = tile.codestream->view;
    tile.layersInUse = std::min(tile.layers, view.layerLimit);
    tile.visible = tile.region.Clipped(view.region);
    for (J2KTileComp& component : tile.components) {
        component.visible = tile.visible.Reduced(component.subsampling);
        // Discarding 2 of 5 levels keeps 3; discarding more than there are keeps 0, which is the
        // lowest resolution alone.
        component.keptLevels = std::max(component.levels - view.discardedLevels, 0);
        for (J2KResolution& resolution : component.resolutions) {
            resolution.visible = component.visible.Reduced(kUnit << (component.levels - resolution.number));
            for (J2KSubband& subband : resolution.subbands)
                subband.visible = J2KSubband_MapRegion(subband, resolution.visible);
        }
    }
}

} // namespace vorn::j2k
