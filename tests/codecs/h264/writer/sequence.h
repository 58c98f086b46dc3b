// Whole test streams: pictures described by their slice headers, filled with macroblocks chosen from a seed.
#pragma once

#include "tests/codecs/h264/writer/slice_writer.h"

namespace vorn::test::h264w {

// What the macroblocks of an inter picture may use: intra, skipped and direct blocks, and reference indices below
// the given counts (skipped blocks take index 0, so they are left out when index 0 must not be used).
struct Mix {
    bool pcm = true;
    bool skip = true;
    bool direct = true;
    int usableL0 = 0; // 0: every active index
    int usableL1 = 0;
};

struct PictureSpec {
    SliceHeader header; // firstMb is set for each slice
    int pps = 0;        // index into the stream's parameter sets
    int slices = 1;
    Mix mix;
};

struct StreamSpec {
    Sps sps;
    std::vector<Pps> pps;
    std::vector<PictureSpec> pictures; // in decoding order; the two fields of a frame are two pictures
};

// The stream's NAL units: its parameter sets, then each picture's slices in raster order. A picture's macroblocks
// come from a seeded generator, so the same spec always gives the same bytes.
std::vector<Bytes> WriteStream(const StreamSpec& spec, std::uint32_t seed = 1);

// The samples that the I_PCM macroblocks of a picture of that stream carry: a frame, or a field of half its height.
Picture SourceOf(const StreamSpec& spec, std::size_t picture, std::uint32_t seed = 1);

} // namespace vorn::test::h264w
