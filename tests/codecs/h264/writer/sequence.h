// Whole test streams: pictures described by their slice headers, filled with macroblocks chosen from a seed:
// I_PCM, skipped, direct and 16x16 inter blocks of any active reference index.
#pragma once

#include "tests/codecs/h264/writer/slice_writer.h"

namespace vorn::test::h264w {

struct PictureSpec {
    SliceHeader header; // firstMb is set for each slice
    int pps = 0;        // index into the stream's parameter sets
    int slices = 1;
    int sliceQpStep = 0; // added to slice_qp_delta from one slice to the next
    // When above 0, every vector difference lies within this many quarter samples, so that many blocks stay still,
    // as the co-located blocks of spatial direct prediction must be to count (8.4.1.2.2, colZeroFlag).
    int vectorReach = 0;
};

struct StreamSpec {
    Sps sps;
    std::vector<Pps> pps;
    std::vector<PictureSpec> pictures; // in decoding order; the two fields of a frame are two pictures
};

// The stream's NAL units: its parameter sets, then each picture's slices in raster order (of pairs in an MBAFF
// frame, each pair of field or frame macroblocks as the generator chooses). A picture's macroblocks come from a
// seeded generator, so the same spec always gives the same bytes.
std::vector<Bytes> WriteStream(const StreamSpec& spec, std::uint32_t seed = 1);

// The samples that the I_PCM macroblocks of a picture of that stream carry: a frame, or a field of half its height.
Picture SourceOf(const StreamSpec& spec, std::size_t picture, std::uint32_t seed = 1);

} // namespace vorn::test::h264w
