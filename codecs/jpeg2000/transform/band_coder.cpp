#include "codecs/jpeg2000/transform/band_coder.h"

#include "codecs/jpeg2000/codestream/codestream.h"

#include <cmath>

namespace vorn::j2k {
namespace {

constexpr std::uint32_t kSign = 1U << kMagnitudeBits;

Coord RoundUp(Coord value, Coord unit)
{
    return J2KUtil_CeilDiv(value, unit) * unit;
}

J2KBlockCoding CodingOf(const J2KSubband& subband)
{
    const J2KCodestream& codestream = subband.resolution->Codestream();
    const bool reversible = J2KSubband_IsReversible(subband);
    const int planes = J2KSubband_GetMagnitudeBits(subband);
    // Reversible planes beyond a sample word could not all be coded.
    Require(planes >= 0 && (!reversible || planes <= kMagnitudeBits));
    const bool neverCut = reversible && codestream.keepsEveryPass && !codestream.mayFlushBySlope;
    const double weight = J2KSubband_GetDistortionScale(subband) * J2KSubband_GetRoiWeight(subband);
    return {planes, reversible, neverCut ? 0 : weight};
}

// The fraction below the planes only serves to measure distortion, and a decoder would shift it into view along with
// a region of interest.
std::uint32_t KeptBits(int planes, int shiftedPlanes)
{
    return shiftedPlanes > planes ? ~0U << std::max(kMagnitudeBits - planes, 0) : ~0U;
}

void Quantise(std::span<const std::int32_t> samples, int planes, std::uint32_t* __restrict words)
{
    std::uint32_t any = 0;
    for (const std::int32_t sample : samples) {
        const auto magnitude = static_cast<std::uint32_t>(std::abs(sample));
        any |= magnitude;
        *words++ = (sample & kSign) | magnitude << (kMagnitudeBits - planes);
    }
    // Exponents that were given by hand may be too small. A magnitude beyond its planes cannot be coded without
    // loss, so the frame is refused (-536) rather than cut.
    Require(any >> planes == 0);
}

void Quantise(std::span<const float> samples, float multiplier, std::uint32_t keptBits, std::uint32_t* __restrict words)
{
    // Floats without a sign compare as their bits do.
    constexpr auto kLargestMagnitude = std::bit_cast<std::int32_t>(float{kSign}) - 1;
    for (const float sample : samples) {
        const auto scaled = std::bit_cast<std::uint32_t>(sample * multiplier);
        const auto clamped =
            std::bit_cast<float>(std::min(static_cast<std::int32_t>(scaled & ~kSign), kLargestMagnitude));
        *words++ = (scaled & kSign) | (static_cast<std::int32_t>(clamped) & keptBits);
    }
}

void KeepBits(std::uint32_t* block, std::ptrdiff_t stride, J2KPoint size, std::uint32_t keptBits)
{
    for (Coord y = 0; y < size.y; ++y) {
        std::uint32_t* words = block + y * stride;
        for (Coord x = 0; x < size.x; ++x)
            words[x] &= keptBits;
    }
}

} // namespace

J2KBandCoder::J2KBandCoder(const J2KSubband& subband, J2KWorkspace& workspace, float scale)
    : m_subband(subband),
      m_workspace(workspace),
      m_orientation(subband.resolution->Codestream().orientation),
      m_coding(CodingOf(subband)),
      m_multiplier(std::ldexp(1 / (subband.step * scale), kMagnitudeBits - subband.magnitudeBits)),
      m_shiftedPlanes(subband.shiftedMagnitudeBits),
      m_keptBits(KeptBits(subband.magnitudeBits, m_shiftedPlanes)),
      m_blocksLeft(J2KGeometry_RegionFromStream(m_orientation, subband.blockRange))
{
    // The block coder reads whole cells.
    const J2KPoint size = m_orientation.Transposed(subband.region.size);
    const Coord height = std::min(size.y, m_orientation.Transposed(subband.blocks.cellSize).y);
    m_stride = RoundUp(size.x, kCellWidth) + kCellWidth;
    m_rows = J2KLineBuf_Request(workspace.arena, RoundUp(height, kStripeHeight) * m_stride);
}

void J2KBlockCoder_PushLine(J2KBandCoder& coder, const J2KLineBuf& line)
{
    std::uint32_t* words = coder.m_rows.Samples<std::uint32_t>().data() + coder.m_rowsGathered * coder.m_stride;
    if (coder.m_coding.reversible)
        Quantise(line.Samples<std::int32_t>(), coder.m_coding.planes, words);
    else
        Quantise(line.Samples<float>(), coder.m_multiplier, coder.m_keptBits, words);
    if (++coder.m_rowsGathered == coder.BlockRegion(coder.m_blocksLeft.start).size.y)
        J2KBlockCoder_EncodeRow(coder);
}

J2KRect J2KBandCoder::BlockRegion(J2KPoint index) const
{
    const J2KRect cell = m_subband.blocks.Cell(J2KGeometry_PointToStream(m_orientation, index));
    return J2KGeometry_RegionFromStream(m_orientation, cell.Clipped(m_subband.region));
}

void J2KBlockCoder_EncodeRow(J2KBandCoder& coder)
{
    std::uint32_t* block = coder.m_rows.Samples<std::uint32_t>().data();
    // The row was quantised with the bits kept when it began; a block coded later in it keeps no more than its time.
    const std::uint32_t rowKeptBits = coder.m_keptBits;
    for (J2KPoint index = coder.m_blocksLeft.start; index.x < coder.m_blocksLeft.End().x; ++index.x) {
        const J2KRect region = coder.BlockRegion(index);
        if (J2KBlockJob* job = J2KBlock_Open(coder.m_subband, index)) {
            if (coder.m_keptBits != rowKeptBits)
                KeepBits(block, coder.m_stride, region.size, coder.m_keptBits);
            coder.m_coding.slopeThreshold = J2KCodestream_GetSlopeThreshold(coder.m_subband.resolution->Codestream());
            J2KBlockCoder_EncodeBlock(coder.m_workspace.blockCoder, *job,
                                      coder.Turned({block, coder.m_stride}, job->region.size), coder.m_coding);
            J2KBlock_Close(*job);
            coder.CountAsShifted();
        }
        block += region.size.x;
    }
    coder.m_blocksLeft = J2KRect::Between(coder.m_blocksLeft.start + J2KPoint{1, 0}, coder.m_blocksLeft.End());
    coder.m_rowsGathered = 0;
}

// A shift below the planes does not set a region apart (the maximum shift method of ISO/IEC 15444-1 H.1): from the
// band's first coded block on, the band counts as shifted by one plane more than its planes, and the samples of the
// blocks after it keep no fraction below them.
void J2KBandCoder::CountAsShifted()
{
    const int planes = m_subband.magnitudeBits;
    if (m_shiftedPlanes - planes < planes) {
        m_shiftedPlanes = 2 * planes + 1;
        m_keptBits = KeptBits(planes, m_shiftedPlanes);
    }
}

// The block as it lies in the code stream.
J2KSampleWords J2KBandCoder::Turned(J2KSampleWords block, J2KPoint streamSize)
{
    if (m_orientation == J2KOrientation{})
        return block;
    const Coord stride = RoundUp(streamSize.x, kCellWidth);
    std::vector<std::uint32_t>& turned = m_workspace.turnedBlock;
    turned.resize(RoundUp(streamSize.y, kStripeHeight) * stride);
    const J2KPoint corner = J2KGeometry_RegionFromStream(m_orientation, {{}, streamSize}).start;
    for (Coord y = 0; y < streamSize.y; ++y) {
        for (Coord x = 0; x < streamSize.x; ++x) {
            const J2KPoint from = J2KGeometry_TransformPoint(m_orientation, {y, x}) - corner;
            turned[y * stride + x] = block.first[from.y * block.stride + from.x];
        }
    }
    return {turned.data(), stride};
}

} // namespace vorn::j2k
