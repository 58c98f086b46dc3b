// The sample filters of one edge (H.264, 8.7.2), with the standard's alpha, beta (table 8-16) and tC0 (table 8-17).
//
// An edge is given by `q0`, the first sample of line 0 on the Q side, `across`, the step from a sample to its
// neighbour across the edge (1 for a vertical edge, the pitch for a horizontal one), and `along`, the step from one
// line to the next. Luma edges have 16 lines and chroma edges 8; strength[k] is the bS of luma line k, and chroma
// line k takes that of luma line 2k. Lines of strength 0 are left alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

// alpha' and beta' (table 8-16) by indexA and indexB.
inline constexpr std::uint8_t kAlpha[52] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  4,   4,   5,   6,   7,   8,   9,   10,  12,  13,
    15, 17, 20, 22, 25, 28, 32, 36, 40, 45, 50, 56, 63, 71, 80, 90, 101, 113, 127, 144, 162, 182, 203, 226, 255, 255};
inline constexpr std::uint8_t kBeta[52] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 2,  2,
                                           2,  3,  3,  3,  3,  4,  4,  4,  6,  6,  7,  7,  8,  8,  9,  9, 10, 10,
                                           11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18};
// tC0 by indexA for bS 1, 2 and 3.
inline constexpr std::uint8_t kTc0[52][3] = {
    {0, 0, 0},  {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},    {0, 0, 0},    {0, 0, 0},   {0, 0, 0},  {0, 0, 0},
    {0, 0, 0},  {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},    {0, 0, 0},    {0, 0, 0},   {0, 0, 0},  {0, 0, 1},
    {0, 0, 1},  {0, 0, 1},   {0, 0, 1},   {0, 1, 1},   {0, 1, 1},    {1, 1, 1},    {1, 1, 1},   {1, 1, 1},  {1, 1, 1},
    {1, 1, 2},  {1, 1, 2},   {1, 1, 2},   {1, 1, 2},   {1, 2, 3},    {1, 2, 3},    {2, 2, 3},   {2, 2, 4},  {2, 3, 4},
    {2, 3, 4},  {3, 3, 5},   {3, 4, 6},   {3, 4, 6},   {4, 5, 7},    {4, 5, 8},    {4, 6, 9},   {5, 7, 10}, {6, 8, 11},
    {6, 8, 13}, {7, 10, 14}, {8, 11, 16}, {9, 12, 18}, {10, 13, 20}, {11, 15, 23}, {13, 17, 25}};

// indexA or indexB of an edge: qPav with FilterOffsetA or FilterOffsetB (already doubled), clipped to 0..51.
inline int deblock_index(int qpAverage, int filterOffset)
{
    const int index = qpAverage + filterOffset;
    return index < 0 ? 0 : index > 51 ? 51 : index;
}

inline int alpha_of(int indexA)
{
    return kAlpha[indexA];
}

inline int beta_of(int indexB)
{
    return kBeta[indexB];
}

// bS 1..3.
inline int tc0_of(int indexA, int bS)
{
    return kTc0[indexA][bS - 1];
}

void filter_luma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                      int indexA, int indexB);
void filter_chroma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                        int indexA, int indexB);

} // namespace vorn::h264
