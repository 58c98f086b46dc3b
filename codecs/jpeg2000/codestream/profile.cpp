/*
 * Tests a tile against the limits of profiles 0 and 1, and gives up profile 0 when first
 * tile-parts come out of order. Profile 0 is checked on top of profile 1, so its own tests leave
 * out what the other already covers.
 */
#include "codecs/jpeg2000/codestream/profile.h"

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {
namespace {

constexpr int kMaxBlockSide = 64;
constexpr int kMaxRoiShift = 37;
constexpr int kThumbnailSide = 128;
constexpr int kThumbnailComponents = 4;

bool IsThumbnail(J2KPoint size)
{
    return std::max(size.y, size.x) <= kThumbnailSide;
}

bool KeepsToProfile1(const J2KTileComp& component)
{
    const J2KResolution& lowest = component.resolutions[0];
    const J2KSubband& subband = lowest.subbands[0];
    // The lowest resolution is scaled back by the subsampling: 64 samples at a step of 2 make 128
    // and pass, 65 make 130 and fail. Components from the fifth on are exempt from this size
    // limit.
    return std::max(component.blockSize.y, component.blockSize.x) <= kMaxBlockSide &&
           subband.shiftedMagnitudeBits - subband.magnitudeBits <= kMaxRoiShift &&
           (component.index >= kThumbnailComponents || IsThumbnail(lowest.region.size * component.subsampling));
}

bool KeepsToProfile0(const J2KTileComp& component)
{
    const J2KPoint block = component.blockSize;
    const auto isDividedThumbnail = [](const J2KResolution& resolution) {
        return IsThumbnail(resolution.region.size) && resolution.slots.size() > 1;
    };
    // Together with the upper limit from profile 1, this leaves square blocks with sides from 32
    // to 64.
    return block.y == block.x && block.x >= kMaxBlockSide / 2 &&
           !(component.blockStyle & (kBypass | kResetContexts | kCausal)) &&
           std::ranges::none_of(component.resolutions, isDividedThumbnail);
}

bool ProgressesFromTheStart(const J2KTile& tile)
{
    const J2KParams& poc = J2KTile_Params(tile, J2KKind::POC);
    // Looks at the first progression only, and an absent value counts as 0.
    return J2KParams_GetInt(poc, attr::LPOC_O, 0, kRSpoc).value_or(0) == 0 &&
           J2KParams_GetInt(poc, attr::LPOC_O, 0, kCSpoc).value_or(0) == 0;
}

} // namespace

bool J2KTile_KeepsToProfile(const J2KTile& tile, int profile)
{
    if (profile > kProfile1)
        return true;
    if (tile.anchor != J2KPoint{} || !std::ranges::all_of(tile.components, KeepsToProfile1))
        return false;
    return profile == kProfile1 ||
           (std::ranges::all_of(tile.components, KeepsToProfile0) && ProgressesFromTheStart(tile));
}

void J2KCodestream_CheckTileOrder(J2KCodestream& codestream, int tile)
{
    // Must run before the tile-part is counted: with 4 tiles, the part that follows 2 others has
    // to belong to tile 2.
    const bool amongFirstParts = codestream.tilePartsWritten < std::ssize(codestream.tiles);
    if (codestream.profile == kProfile0 && amongFirstParts && tile != codestream.tilePartsWritten)
        codestream.profile = kLeftProfile;
}

} // namespace vorn::j2k
