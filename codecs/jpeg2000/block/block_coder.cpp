/*
 * Codes a block of sample words bit plane by bit plane, starting at the highest plane in which a
 * sample has a bit. Passes are numbered from 0, and the number alone gives a pass its kind and
 * plane. The modeller supplies the symbols of each pass and the coder takes them in; if the block
 * has a weight, the gain of the pass is measured right after it, to stop early and to compute
 * slopes. One state serves one block at a time.
 */
#include "codecs/jpeg2000/block/block_coder.h"

#include "codecs/jpeg2000/block/slopes.h"

#include <cmath>

namespace vorn::j2k {
namespace {

enum PassKind {
    kSignificance,
    kRefinement,
    kCleanup,
};

// A block begins with a cleanup pass.
PassKind KindOf(int pass)
{
    return static_cast<PassKind>((pass + 2) % 3);
}

int PlaneOf(int pass)
{
    // Counted from the first plane that is coded: pass 0 is in plane 0, passes 1 to 3 are in plane
    // 1.
    return (pass + 2) / 3;
}

bool IsRaw(const J2KBlockJob& job, int pass)
{
    return (job.style & kBypass) && pass >= kFirstRawPass && KindOf(pass) != kCleanup;
}

int CountEmptyPlanes(J2KSampleWords samples, J2KPoint size)
{
    std::uint32_t any = 0;
    for (Coord y = 0; y < size.y; ++y) {
        for (Coord x = 0; x < size.x; ++x)
            any |= samples.first[y * samples.stride + x];
    }
    // The shift drops the top bit, which is not part of the magnitude. A highest magnitude bit of
    // 27 gives 3 empty planes; a block of zeros gives 32, which the caller caps.
    return std::countl_zero(any << 1);
}

void CodePass(J2KBlockCoder& state, const J2KBlockJob& job, int pass)
{
    if (pass == 0 || (job.style & kResetContexts))
        J2KBlockCoder_ResetContexts(state.coder);
    switch (KindOf(pass)) {
    case kSignificance:
        // Significance opens every plane but the first, whose lone cleanup pass uses the plane set
        // by StartBlock.
        state.modeller.NextPlane();
        return J2KMq_EncodeSymbols(state.coder, J2KBlockCoder_SigPass(state.modeller, IsRaw(job, pass)));
    case kRefinement:
        return J2KMq_EncodeSymbols(state.coder, J2KBlockCoder_RefPass(state.modeller));
    case kCleanup:
        J2KMq_EncodeSymbols(state.coder, J2KBlockCoder_CleanupPass(state.modeller));
        if (job.style & kSegmentationSymbols) {
            constexpr std::uint8_t kZero = 2 * kUniformContext;
            J2KMq_EncodeSymbols(state.coder, std::to_array<std::uint8_t>({kZero + 1, kZero, kZero + 1, kZero}));
        }
    }
}

// The squared error in the picture that the pass just coded removes.
double MeasureGain(const J2KPassModeller& modeller, const J2KBlockJob& job, const J2KBlockCoding& coding, int pass)
{
    const int plane = job.missingPlanes + PlaneOf(pass);
    const bool finalPlane = coding.reversible && plane + 1 == job.bitPlanes;
    const std::int64_t gain =
        KindOf(pass) == kRefinement ? modeller.RefinementGain(finalPlane) : modeller.SignificanceGain(finalPlane);
    // Each plane down halves the step and so quarters the squared error: the exponent is -32 at
    // plane 0 and -38 at plane 3.
    return std::ldexp(coding.weight * static_cast<double>(gain), -32 - 2 * plane);
}

// A whole plane's worth of passes in a row has missed the threshold.
bool IsPastUse(std::span<const double> gains, std::span<const J2KPass> passes, int slopeThreshold)
{
    constexpr std::size_t kPatience = 3;
    // Without a weight there are no gains, so the block is never cut short.
    if (slopeThreshold <= 1 || gains.size() < kPatience)
        return false;
    const double ratio = J2KSlope_FromLog16(slopeThreshold);
    for (std::size_t count = passes.size(); count > passes.size() - kPatience; --count) {
        if (J2KSlope_Reaches(gains, passes.first(count), ratio))
            return false;
    }
    return true;
}

void CodePasses(J2KBlockCoder& state, J2KBlockJob& job, const J2KBlockCoding& coding, int passCount)
{
    for (int pass = 0; pass < passCount;) {
        // With kBypass alone, the segments are passes 0 to 9, 10 and 11, 12, 13 and 14, and so on,
        // so the first pass settles for the whole segment whether it is raw.
        const int segmentEnd = pass + PassesInSegment(job.style, pass, passCount - pass);
        J2KMq_StartSegment(state.coder, IsRaw(job, pass));
        for (; pass < std::min(segmentEnd, passCount); ++pass) {
            CodePass(state, job, pass);
            job.passes.push_back({J2KMq_Snapshot(state.coder)});
            if (coding.weight > 0)
                state.gains.push_back(MeasureGain(state.modeller, job, coding, pass));
            // Lowering the count ends both loops after this pass, and the open segment is still
            // terminated.
            if (IsPastUse(state.gains, job.passes, coding.slopeThreshold))
                passCount = pass + 1;
        }
        J2KMq_Terminate(state.coder, job.style & kPredictableTermination, job.passes);
    }
}

} // namespace

void J2KBlockCoder_EncodeBlock(J2KBlockCoder& state, J2KBlockJob& job, J2KSampleWords samples,
                               const J2KBlockCoding& coding)
{
    const int planes = std::min(coding.planes, kMagnitudeBits);
    job.missingPlanes = std::min(CountEmptyPlanes(samples, job.region.size), planes);
    job.passes.clear();
    job.bytes.clear();
    if (job.missingPlanes == planes)
        return;

    // The first plane has one pass and the others three: 10 planes with 4 missing make 16 passes.
    const int passCount = 3 * (planes - job.missingPlanes) - 2;
    // The highest and the lowest bit to code, here 26 and 21 for the same 10 planes with 4
    // missing.
    state.modeller.StartBlock(job, samples, kMagnitudeBits - 1 - job.missingPlanes, kMagnitudeBits - planes);
    J2KMq_StartBlock(state.coder);
    state.gains.clear();
    CodePasses(state, job, coding, passCount);
    job.bytes.assign(J2KMq_Bytes(state.coder).begin(), J2KMq_Bytes(state.coder).end());

    if (coding.weight > 0)
        J2KSlope_ComputeHull(state.gains, job.passes);
    // A lossless stream needs the last pass, however little it gains.
    if (coding.reversible && std::ssize(job.passes) == passCount && job.passes.back().slope == 0)
        job.passes.back().slope = 1;
}

} // namespace vorn::j2k
