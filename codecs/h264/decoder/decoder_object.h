// The decoder object: everything that the library keeps between calls.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"
#include "codecs/h264/decoder/concealment_state.h"
#include "codecs/h264/decoder/data_partition.h"
#include "codecs/h264/dpb/dpb.h"
#include "codecs/h264/headers/pps.h"
#include "codecs/h264/headers/sps.h"
#include "codecs/h264/macroblock/macroblock.h"
#include "codecs/h264/output.h"
#include "codecs/h264/slice/pair_lists.h"
#include "codecs/h264/slice/poc.h"
#include "codecs/h264/slice/ref_lists.h"
#include "codecs/h264/slice/slice_groups.h"

#include <optional>

namespace vorn::h264 {

inline constexpr int kNoMacroblock = -4711;
inline constexpr int kMaxFrameMbs = 36864;   // the largest frame of the levels, MaxFS of level 5.1
inline constexpr int kMaxFrameSideMbs = 543; // Sqrt(8 * 36864)

// The sizes of the active sequence, in the standard's units.
struct ImageGeometry {
    int PicWidthInMbs = 0;
    int FrameHeightInMbs = 0;
    int PicSizeInMbs = 0;
    int MaxFrameNum = 16;
    int width = 0; // luma samples
    int height = 0;
};

// Deblocking behind decoding (8.7): a macroblock row is filtered once it and the row below it are decoded whole. Intra
// prediction of a row reads the unfiltered samples of the row above, and filtering a row alters the three lines of
// the one above it, so the filter still meets the macroblocks in raster order and gives the bytes of a filter run
// after the picture. A row with a macroblock missing waits, with all below it, for the picture's end.
struct DeblockingFront {
    std::vector<std::uint16_t> finished; // macroblocks decoded, per row
    int filtered_rows = 0;
};

// The picture under way, from its first slice to its storing.
struct PictureUnderWay {
    PicturePtr current_picture;
    SliceHeader header; // of its first slice, which tells the next picture apart
    PictureOrder order;
    bool reference_marking_read = false;
    SliceHeader marking_header; // the header whose marking applies (all slices must agree)
    int num_dec_mb = 0;
    DeblockingFront deblocking;
    // Where its slices began, by slice_nr. A damaged slice may run on over the macroblocks of the next one, so only a
    // slice that begins where another began tells a picture alike in every header field. Kept after the picture is
    // stored, for slices that arrive after a damaged one finished it early.
    std::vector<std::uint32_t> slice_starts;
};

// The slice being decoded.
struct Slice {
    SliceHeader header;
    PartitionPtr partArr; // A, B and C; the slice data are read from A, the decoder refuses partitioned slices
    RefPicLists lists;
    PairFieldLists field_lists; // MBAFF frames: the lists of field macroblocks
    bool drop = false;          // a redundant slice, or one that no picture takes
    int num_dec_slices = 0;     // this slice's place among the picture's slice_starts: its macroblocks' slice_nr
    int current_mb_nr = -1;     // the macroblock being decoded, or the last one started
};

struct H264DecoderObject {
    std::array<SPS, kMaxSps> sps_table;
    std::array<PPS, kMaxPps> pps_table;
    H264OutputDescriptor* descriptor = nullptr; // the last one given

    bool started = false;
    H264FrameInfo frameInfo; // the caller's words, given to each new picture
    std::optional<SPS> active_sps;
    std::optional<PPS> active_pps;
    ImageGeometry geometry;
    std::vector<Macroblock> mb_data;
    SliceGroupMap slice_groups;
    PocState poc_state;
    int prev_ref_frame_num = 0;
    int picture_count = 0;
    std::int32_t next_picture_id = 1;

    Slice currentSlice;
    PictureUnderWay current;
    DecodedPictureBuffer dpb;
    PicturePtr last_reference; // the latest reference frame with samples, for concealment
    PicturePool pool;
    ConcealmentState concealment;
};

// A set whose id lies beyond the table is dropped.
void MakeSPSavailable(H264DecoderObject* pDec, std::uint32_t id, const SPS& sps);

} // namespace vorn::h264
