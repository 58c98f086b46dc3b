/*
 * Smooths the block edges of a decoded picture, one line of samples at a time. Callers use
 * filter_luma_edge and filter_chroma_edge, which pass their arguments on to the chosen kernels;
 * the plain functions do the same job in portable C++. Each plain filter looks up its two
 * thresholds once per edge, then skips a line, filters it with a bounded change, or, at strength
 * 4, replaces samples by weighted averages. Samples are changed in place.
 */
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/kernels/kernels.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {
namespace {

constexpr int kStrongStrength = 4;
constexpr int kLumaLines = 16;
constexpr int kChromaLines = 8;

std::uint8_t Clip1(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The samples of one line across the edge, p3 .. p0 before it and q0 .. q3 after it.
struct Line {
    std::uint8_t* q;
    std::ptrdiff_t across;
    // P(0) lies one step before q and P(3) four: with a step of 1 they are q[-1] and q[-4].
    std::uint8_t& P(int i) const { return q[-(i + 1) * across]; }
    std::uint8_t& Q(int i) const { return q[i * across]; }
};

// The change of p0 and q0 of a normal filter (8-467 to 8-469).
int Delta(int p0, int p1, int q0, int q1, int tc)
{
    // For p1 = p0 = 100 and q0 = q1 = 108 the sum is 32 - 8 + 4 = 28, which gives 3; the caller
    // adds it to p0 and subtracts it from q0, for 103 and 105. A tc of 1 would limit the change to
    // 1.
    return std::clamp((((q0 - p0) << 2) + (p1 - q1) + 4) >> 3, -tc, tc);
}

} // namespace

// Both indexes must be within 0..51, and four samples on each side of the edge must be readable,
// since strength 4 can reach p3 and q3.
void filter_luma_edge_plain(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                            const std::uint8_t strength[16], int indexA, int indexB)
{
    const int alpha = kAlpha[indexA];
    const int beta = kBeta[indexB];
    for (int k = 0; k < kLumaLines; ++k) {
        const int bS = strength[k];
        const Line line{q0 + k * along, across};
        // Copied before anything is written: the Q side is computed after P has changed, but needs
        // the unfiltered p0 and p1.
        const int p0 = line.P(0), p1 = line.P(1), p2 = line.P(2);
        const int q0v = line.Q(0), q1 = line.Q(1), q2 = line.Q(2);
        // Larger steps are taken for picture content and kept. An index below 16 gives a threshold
        // of 0, which no difference is below, so the edge stays untouched.
        if (bS == 0 || std::abs(p0 - q0v) >= alpha || std::abs(p1 - p0) >= beta || std::abs(q1 - q0v) >= beta)
            continue;
        const bool smoothP = std::abs(p2 - p0) < beta;
        const bool smoothQ = std::abs(q2 - q0v) < beta;
        if (bS < kStrongStrength) {
            const int tc0 = kTc0[indexA][bS - 1];
            // Each smooth side widens the limit by 1: tc0 = 2 with both smooth allows a change of
            // 4.
            const int delta = Delta(p0, p1, q0v, q1, tc0 + smoothP + smoothQ);
            line.P(0) = Clip1(p0 + delta);
            line.Q(0) = Clip1(q0v - delta);
            // No Clip1 is needed: the result lies between p1 and an average of samples, so it
            // stays within 0..255.
            if (smoothP)
                line.P(1) = static_cast<std::uint8_t>(
                    p1 + std::clamp((p2 + ((p0 + q0v + 1) >> 1) - (p1 << 1)) >> 1, -tc0, tc0));
            if (smoothQ)
                line.Q(1) = static_cast<std::uint8_t>(
                    q1 + std::clamp((q2 + ((p0 + q0v + 1) >> 1) - (q1 << 1)) >> 1, -tc0, tc0));
            continue;
        }
        // The long filter needs a smaller step than the test above: alpha 40 gives a limit of 12,
        // so a difference of 11 passes and 12 does not.
        const bool close = std::abs(p0 - q0v) < (alpha >> 2) + 2;
        if (smoothP && close) {
            const int p3 = line.P(3);
            line.P(0) = static_cast<std::uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0v + q1 + 4) >> 3);
            line.P(1) = static_cast<std::uint8_t>((p2 + p1 + p0 + q0v + 2) >> 2);
            line.P(2) = static_cast<std::uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0v + 4) >> 3);
        } else {
            line.P(0) = static_cast<std::uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
        }
        if (smoothQ && close) {
            const int q3 = line.Q(3);
            line.Q(0) = static_cast<std::uint8_t>((p1 + 2 * p0 + 2 * q0v + 2 * q1 + q2 + 4) >> 3);
            line.Q(1) = static_cast<std::uint8_t>((p0 + q0v + q1 + q2 + 2) >> 2);
            line.Q(2) = static_cast<std::uint8_t>((2 * q3 + 3 * q2 + q1 + q0v + p0 + 4) >> 3);
        } else {
            line.Q(0) = static_cast<std::uint8_t>((2 * q1 + q0v + p1 + 2) >> 2);
        }
    }
}

void filter_chroma_edge_plain(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                              const std::uint8_t strength[16], int indexA, int indexB)
{
    const int alpha = kAlpha[indexA];
    const int beta = kBeta[indexB];
    for (int k = 0; k < kChromaLines; ++k) {
        const int bS = strength[2 * k];
        const Line line{q0 + k * along, across};
        const int p0 = line.P(0), p1 = line.P(1);
        const int q0v = line.Q(0), q1 = line.Q(1);
        if (bS == 0 || std::abs(p0 - q0v) >= alpha || std::abs(p1 - p0) >= beta || std::abs(q1 - q0v) >= beta)
            continue;
        if (bS < kStrongStrength) {
            // The limit is tc0 + 1 whatever the samples further out, and p1 and q1 are read but
            // not changed.
            const int delta = Delta(p0, p1, q0v, q1, kTc0[indexA][bS - 1] + 1);
            line.P(0) = Clip1(p0 + delta);
            line.Q(0) = Clip1(q0v - delta);
        } else {
            line.P(0) = static_cast<std::uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
            line.Q(0) = static_cast<std::uint8_t>((2 * q1 + q0v + p1 + 2) >> 2);
        }
    }
}

// The kernel is looked up on each call, once for a whole edge and not for each line.
void filter_luma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                      int indexA, int indexB)
{
    chosen_kernels().lumaEdge(q0, across, along, strength, indexA, indexB);
}

void filter_chroma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                        int indexA, int indexB)
{
    chosen_kernels().chromaEdge(q0, across, along, strength, indexA, indexB);
}

} // namespace vorn::h264
