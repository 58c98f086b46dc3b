// The decoded picture buffer: reference marking (H.264, 8.2.5), frame_num gaps (8.2.5.2) and the release of pictures
// for output in order of their picture order counts (C.4.5).
#pragma once

#include "codecs/h264/picture/storable_picture.h"
#include "codecs/h264/stream_info.h"

#include <deque>
#include <memory>
#include <vector>

namespace vorn::h264 {

inline constexpr int kMaxDpbFrames = 16;

// Bits of the per-store masks: which fields are present, referenced or long-term. A frame sets both.
enum FieldBits : int {
    kTopField = 1,
    kBottomField = 2,
    kBothFields = 3,
};

struct FrameStore {
    int is_used = 0;
    int is_reference = 0;
    int is_long_term = 0;
    bool is_output = false; // released for output: the store then stays only while it is a reference
    int frame_num = 0;
    int frame_num_wrap = 0;
    int long_term_frame_idx = 0;
    int poc = 0;
    PicturePtr frame;
    PicturePtr top_field; // for field pairs, and the fields of frames in sequences that code fields
    PicturePtr bottom_field;

    PicturePtr& Field(int bit) { return bit == kTopField ? top_field : bottom_field; }
    const PicturePtr& Field(int bit) const { return bit == kTopField ? top_field : bottom_field; }
    bool HasPicture() const { return frame || top_field || bottom_field; }

    bool IsShortTermReference() const { return is_reference != 0 && is_long_term == 0; }
    bool IsLongTermReference() const { return is_long_term != 0; }
};

struct DecodedPictureBuffer {
    std::vector<std::unique_ptr<FrameStore>> fs; // the used stores, in insertion order
    int size = 0;                                // the frames that the stream's level allows
    int num_ref_frames = 1;
    int reorder_depth = 0; // the frames that may wait for output
    int max_long_term_frame_idx = -1;
    int last_output_poc = INT_MIN;
    std::deque<PicturePtr> output_queue; // released, in output order, not yet delivered
    FrameStore* pending = nullptr;       // a first field that its second may still join
    std::int32_t next_derived_id = -1;   // for the frames and fields that the buffer makes of others
};

// The buffer size for a sequence (A.3.1, item h), at least its number of reference frames.
int get_dpb_size(const SPS& sps);

// Empties the buffer for a new sequence, releasing what waits, and sizes it for the sequence.
void init_dpb(DecodedPictureBuffer& dpb, const SPS& sps);

// What the marking needs to know of the picture being stored.
struct MarkingContext {
    const SliceHeader* header = nullptr;
    int MaxFrameNum = 16;
    bool frame_mbs_only = true; // when false, stored frames are also split into fields for field pictures
};

// What storing a finished picture came to.
struct StoreResult {
    int result = kOk;   // kRefused: a short-term reference held its frame_num, and the picture was not stored
    bool mmco5 = false; // it held memory_management_control_operation 5, whose re-based order counts are in it
};

// Marks and stores a finished picture.
StoreResult store_picture_in_dpb(DecodedPictureBuffer& dpb, const PicturePtr& picture, const MarkingContext& context);

// Releases every picture that waits, in order, and drops the references.
void flush_picture_buffer(DecodedPictureBuffer& dpb);

// The frames that the standard infers for the frame_num values that a sequence skips (8.2.5.2). They are never output;
// they take the samples of `like` when it is given, and carry none otherwise. Each takes its id from `nextId`.
void fill_frame_num_gap(DecodedPictureBuffer& dpb, int fromFrameNum, int toFrameNum, const MarkingContext& context,
                        const StorablePicture* like, std::int32_t& nextId);

// The short-term and long-term reference frames, for the reference lists.
std::vector<FrameStore*> ShortTermFrames(const DecodedPictureBuffer& dpb);
std::vector<FrameStore*> LongTermFrames(const DecodedPictureBuffer& dpb);

// The stores with any field that is a short-term (long-term) reference, for the lists of field pictures.
std::vector<FrameStore*> fs_ref(const DecodedPictureBuffer& dpb);
std::vector<FrameStore*> fs_ltref(const DecodedPictureBuffer& dpb);

// FrameNumWrap, PicNum and LongTermPicNum of the reference fields for a field of the given parity (8.2.4.1).
void update_field_pic_nums(DecodedPictureBuffer& dpb, int currentFrameNum, int MaxFrameNum, PictureStructure current);

// FrameNumWrap and PicNum of the short-term frames, and LongTermPicNum of the long-term ones (8.2.4.1).
void update_pic_nums(DecodedPictureBuffer& dpb, int currentFrameNum, int MaxFrameNum);

} // namespace vorn::h264
