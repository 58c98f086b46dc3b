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

// indexA or indexB of an edge: qPav with FilterOffsetA or FilterOffsetB (already doubled), clipped to 0..51.
int deblock_index(int qpAverage, int filterOffset);

int alpha_of(int indexA);
int beta_of(int indexB);
int tc0_of(int indexA, int bS); // bS 1..3

void filter_luma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                      int indexA, int indexB);
void filter_chroma_edge(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                        int indexA, int indexB);

} // namespace vorn::h264
