/*
 * Sets up and runs the coding of one frame. J2KFrame_SetUp describes the geometry, creates the
 * codestream from it, then describes the coding and finalises, with a callback after each
 * description to change the defaults. J2KFrame_Encode gives each column of tiles an encoder and
 * feeds them a row at a time, moving all of them to the next row of tiles once none takes a row.
 * The codestream they share gathers the coded data and is flushed towards a byte goal, at the
 * latest after the last tile.
 */
#include "codecs/jpeg2000/frame_driver.h"

#include "codecs/jpeg2000/params/finalize.h"
#include "codecs/jpeg2000/transform/tile_encoder.h"

#include <deque>

namespace vorn::j2k {
namespace {

// Together these make the smallest byte target: 450 for one tile, 1650 for four.
constexpr std::int64_t kMinBytesPerTile = 400;
constexpr std::int64_t kMinBytesPerStream = 50;
constexpr J2KPoint kMinTileSize{32, 32};

constexpr int kGuardBits = 2;
// The step of the lowest subband, which doubles with each level above it.
constexpr float kStepFor8Bits = 0.000488F;
constexpr float kStepForMoreBits = 1.4e-6F;

// Describes a single grid from the origin with the default tile size, and gives each component the
// full image size and the same unsigned precision. The geometry callback runs after this and can
// replace any of it.
void DescribeGeometry(J2KParams& siz, const J2KImageInfo& image)
{
    J2KFrame_SetTiling(siz, {}, {{}, kDefaultTileSize});
    J2KParams_SetInt(siz, attr::Csiz, image.components);
    for (int c = 0; c < image.components; ++c) {
        J2KParams_SetPair(siz, attr::Canvas, image.size, c);
        J2KParams_SetBool(siz, attr::Ssiz_signe, false, c);
        J2KParams_SetInt(siz, attr::Ssiz_value, image.precision, c);
    }
}

void DescribeCoding(J2KParamCluster& params, const J2KImageDesc& desc, int precision)
{
    J2KParams& cod = J2KParams_FindKind(params, J2KKind::COD);
    // Only the low byte counts, so a value of 0x100 leaves the transform off.
    J2KParams_SetBool(cod, attr::SGcod_ColorTrans, (desc.ColourTransform & 0xFF) != 0);
    J2KParams_SetInt(cod, attr::SGcod_Layers, 1);
    J2KParams_SetBool(cod, attr::Srev, IsLossless(desc));

    J2KParams& qcd = J2KParams_FindKind(params, J2KKind::QCD);
    J2KParams_SetBool(qcd, attr::Sqcd_D, true);
    J2KParams_SetFloat(qcd, attr::Sqcd_S, precision == 8 ? kStepFor8Bits : kStepForMoreBits);
    J2KParams_SetInt(qcd, attr::Sqcd_G, kGuardBits);
}

constexpr std::int64_t kSweepBudget = 0x7FFFFFFF;
constexpr std::int64_t kLargestRowBudget = 0x1FFFFFFE;
constexpr std::int64_t kBudgetWhileNotReady = 0x20000000;

// Chooses how many sweeps pass before the next look at the stream. While the first column has rows
// left, it waits for just that many: with 1000 rows left, the next call comes 1000 sweeps later.
// After that it flushes if the stream is ready, or else sets a long wait. An encoder without a
// tile counts as having no rows.
std::int64_t NextBudget(J2KCodestream& codestream, const J2KTileEncoder& first, const J2KLayerGoal& goal,
                        std::int64_t budget)
{
    const Coord rows = first.tile ? first.rowsLeft.size.y : 0;
    if (rows >= 1 && rows <= kLargestRowBudget)
        return rows;
    if (!J2KCodestream_ReadyForFlush(codestream))
        return kBudgetWhileNotReady;
    J2KCodestream_Flush(codestream, goal);
    return budget + kSweepBudget;
}

} // namespace

std::unique_ptr<J2KCodestream> J2KFrame_SetUp(const J2KImageDesc& desc, std::uint8_t* output,
                                              const J2KAdjustments& adjustments)
{
    const J2KImageInfo image = J2KImageInfo_Describe(desc);
    J2KParamCluster siz;
    DescribeGeometry(siz.Root(), image);
    if (adjustments.geometry)
        adjustments.geometry(siz.Root());

    // The upper limit keeps the byte count that J2KCompressImage reports within its signed 32-bit
    // Length.
    const std::size_t capacity = std::min<std::uint32_t>(desc.Capacity, INT32_MAX);
    std::unique_ptr<J2KCodestream> codestream = J2KCodestream_CreateForOutput(siz, {output, capacity});
    // Set before the coding callback, which receives the whole codestream and can still change it.
    codestream->mayFlushBySlope = false;
    DescribeCoding(codestream->params, desc, image.precision);
    if (adjustments.coding)
        adjustments.coding(*codestream);
    // Has to come last, so that the values set by the callbacks are finalised along with the
    // defaults.
    J2KParams_FinalizeAll(codestream->params);
    return codestream;
}

// Sweeps the rows across the tiles of a row of tiles, which all end together, and then takes the next row of tiles.
// Precincts therefore complete, and wait for the flush, in the order of the frame's rows.
void J2KFrame_Encode(J2KCodestream& codestream, const J2KImageInfo& image, const J2KImageDesc& desc)
{
    const J2KRect tiles = J2KCodestream_GetTileRange(codestream);
    const J2KLayerGoal goal{.bytes = J2KFrame_ByteTarget(desc, tiles.size.Area())};
    // A deque does not move its elements as it grows at the end, so each encoder keeps the address
    // at which it was initialised.
    std::deque<J2KTileEncoder> encoders;
    for (int column = 0; column < tiles.size.x; ++column)
        J2KTileEncoder_Init(encoders.emplace_back(codestream, image, column));

    // The budget of sweeps before the stream is offered a flush: one only once the first column has no rows left,
    // so none while rows are still to come.
    std::int64_t budget = kSweepBudget;
    for (bool opened = true; opened;) {
        bool idle = true;
        // The compound assignment does not short-circuit: each encoder is offered a row in each
        // sweep, even after another has taken one. The sweep is idle only if none of them did.
        for (J2KTileEncoder& encoder : encoders)
            idle &= !J2KTileEncoder_PushRow(encoder);
        if (!idle) {
            if (--budget <= 0)
                budget = NextBudget(codestream, encoders.front(), goal, budget);
            continue;
        }
        opened = false;
        // Likewise each encoder is advanced, and the loop goes on if at least one of them opened a
        // tile.
        for (J2KTileEncoder& encoder : encoders)
            opened |= J2KTileEncoder_Advance(encoder);
    }
    if (J2KCodestream_ReadyForFlush(codestream))
        J2KCodestream_Flush(codestream, goal);
    // The sink counts on past the end of its buffer, so a stream that did not fit is noticed here,
    // after coding, together with one that was not brought to its end.
    Require(codestream.ended && !codestream.sink->Overflowed(), kBadStructure);
}

std::int64_t J2KFrame_ByteTarget(const J2KImageDesc& desc, std::int64_t tiles)
{
    // Lossless coding aims at the raw size of the image and ignores Length. A lossy Length of 100
    // with one tile is raised to 450.
    const std::int64_t wanted = IsLossless(desc) ? J2KImageInfo_Describe(desc).RawBits() / 8 : desc.Length;
    return std::max(wanted, tiles * kMinBytesPerTile + kMinBytesPerStream);
}

void J2KFrame_SetTiling(J2KParams& siz, J2KPoint imageOrigin, J2KPartition tiles)
{
    tiles.cellSize = Max(tiles.cellSize, kMinTileSize);
    // The smallest square that the first tile must share with the image. With tiles of 64 from 0,
    // an image origin of 20 keeps it whole, as 52 is within 64; an origin of 40 would need 72, so
    // both origins return to 0.
    const J2KRect least{imageOrigin, kMinTileSize};
    if (least.Clipped(tiles.Cell({})) != least)
        imageOrigin = tiles.origin = {};
    J2KParams_SetPair(siz, attr::XYOsiz, imageOrigin);
    J2KParams_SetPair(siz, attr::XYTsiz, tiles.cellSize);
    J2KParams_SetPair(siz, attr::XYTOsiz, tiles.origin);
}

int J2KFrame_LimitLevels(int levels, J2KPoint tileSize, J2KPoint imageSize)
{
    const J2KPoint size = Min(tileSize, imageSize);
    // The bit width less one is the base-2 logarithm, rounded down. A smaller side of 480 has 9
    // bits and allows 8 halvings, so 10 levels become 8 and 5 stay 5. A side of 1 allows none, and
    // the lower bound still gives one level.
    const int halvings = static_cast<int>(std::bit_width(std::uint64_t(std::min(size.y, size.x)))) - 1;
    return std::max(std::min(levels, halvings), 1);
}

} // namespace vorn::j2k
