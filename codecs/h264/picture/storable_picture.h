// A decoded frame or field: its samples with margins, its motion, and what the reference marking knows of it.
#pragma once

#include "codecs/h264/headers/sps.h"
#include "codecs/h264/kernels/plane.h"
#include "codecs/h264/output.h"
#include "codecs/h264/slice/slice_header.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace vorn::h264 {

inline constexpr int kNoReference = INT_MIN; // the identity of an unused list

struct Plane {
    int width = 0;
    int height = 0;
    int margin = 0;
    int stride = 0;
    std::vector<std::uint8_t> samples;

    void Allocate(int planeWidth, int planeHeight);
    bool Empty() const { return samples.empty(); }
    std::uint8_t* Row(int y) { return samples.data() + static_cast<std::ptrdiff_t>(y + margin) * stride + margin; }
    const std::uint8_t* Row(int y) const
    {
        return samples.data() + static_cast<std::ptrdiff_t>(y + margin) * stride + margin;
    }
    // Fills the margins with copies of the edge samples (8.4.2.2: references extend their edges).
    void PadBorders();
    void Fill(std::uint8_t value);
    ReferencePlane Reference() const { return {Row(0), stride, width, height}; }
};

// The motion of one 4x4 block, as predicted from each list.
struct BlockMotion {
    std::array<std::array<std::int16_t, 2>, 2> mv{}; // [list][x, y], quarter samples
    std::array<std::int8_t, 2> ref_idx{-1, -1};
    std::array<std::int32_t, 2> ref_pic_identity{kNoReference, kNoReference}; // the `id` of the picture referred to

    // Both lists' vectors as one word: hot comparisons of blocks then take no library call.
    std::uint64_t VectorBits() const
    {
        std::uint64_t bits;
        static_assert(sizeof mv == sizeof bits);
        std::memcpy(&bits, mv.data(), sizeof bits);
        return bits;
    }
};

struct StorablePicture {
    H264FrameInfo frameInfo;
    PictureStructure structure = FRAME;
    int slice_type = I_SLICE;
    std::int32_t id = 0; // unique within the decoder, for telling references apart
    int poc = 0;
    int top_poc = 0;
    int bottom_poc = 0;
    int frame_poc = 0;
    int frame_num = 0;
    int pic_num = 0;
    int long_term_pic_num = 0;
    int long_term_frame_idx = 0;
    bool is_long_term = false;
    bool used_for_reference = false;
    bool non_existing = false;
    bool idr_flag = false;
    bool coded_frame = true;
    bool mb_aff_frame_flag = false;
    bool skipped = false; // decoded without samples, at the caller's request

    int size_x = 0;
    int size_y = 0;
    int size_x_cr = 0;
    int size_y_cr = 0;
    CropWindow crop{};
    std::array<Plane, 3> planes; // Y, Cb, Cr

    int block_width = 0; // in 4x4 blocks
    std::vector<BlockMotion> motion;
    std::vector<std::uint8_t> mb_field; // per macroblock, for MBAFF frames

    // The other view of interlaced samples: a frame joined from two fields keeps them, a field split from a coded
    // frame keeps that frame, so that direct prediction finds the motion that was decoded. The ids tell which frame
    // holds which fields.
    std::shared_ptr<StorablePicture> top_source;
    std::shared_ptr<StorablePicture> bottom_source;
    std::shared_ptr<StorablePicture> frame_source;
    std::int32_t frame_id = kNoReference;                              // of a field
    std::array<std::int32_t, 2> field_ids{kNoReference, kNoReference}; // of a frame: top, bottom

    BlockMotion& Motion(int blockX, int blockY)
    {
        return motion[static_cast<std::size_t>(blockY) * block_width + blockX];
    }
    const BlockMotion& Motion(int blockX, int blockY) const
    {
        return motion[static_cast<std::size_t>(blockY) * block_width + blockX];
    }
    bool HasSamples() const { return !planes[0].Empty(); }
};

using PicturePtr = std::shared_ptr<StorablePicture>;

// A picture of the given luma size in samples; `withSamples` false makes one that carries no planes and no motion.
PicturePtr alloc_storable_picture(PictureStructure structure, int size_x, int size_y, bool withSamples);

void pad_picture_borders(StorablePicture& picture);

// Keeps the pictures that the decoder has made, and hands one out again once nothing else holds it, so that a stream
// of one size allocates its planes once.
class PicturePool {
public:
    PicturePtr Acquire(PictureStructure structure, int size_x, int size_y, bool withSamples);

private:
    static constexpr std::size_t kMaxKept = 40; // more than the buffer, the output queue and the picture under way
    std::vector<PicturePtr> m_pictures;
};

} // namespace vorn::h264
