// Rewrites the picture parameter sets and slice headers of an encoder's byte stream (ITU-T H.264, 7.3.2.2 and 7.3.3),
// keeping every slice's data: paths that the encoder never takes become reachable from its streams. The residuals
// were coded for the old headers, so the pictures change, but the decode stays well defined.
#pragma once

#include "tests/support/files.h"

#include <vector>

namespace vorn::test::h264rw {

// disable_deblocking_filter_idc with slice_alpha_c0_offset_div2 and slice_beta_offset_div2.
struct Deblocking {
    int idc;
    int alphaDiv2;
    int betaDiv2;
};

struct Rewrite {
    // weighted_bipred_idc 1, with a pred_weight_table in every B slice: weights and offsets that vary by picture,
    // list and reference index, some luma and some chroma flags off.
    bool explicitBipred = false;
    // The deblocking fields of the k-th slice of each picture take entry k modulo the count; none keeps them.
    std::vector<Deblocking> deblocking;
};

Bytes RewriteStream(const Bytes& stream, const Rewrite& rewrite);

// One slice of a stream, as its header tells it.
struct SliceUnit {
    std::size_t unit; // index among the stream's NAL units
    int firstMb;      // first_mb_in_slice: a macroblock pair in an MBAFF frame
    int type;         // 0 P, 1 B, 2 I
    int nalRefIdc;
    bool mbaff;
    int pocLsb; // pic_order_cnt_lsb
};

// The slices of a stream, grouped by picture in decoding order.
std::vector<std::vector<SliceUnit>> SlicesByPicture(const std::vector<Bytes>& units);

} // namespace vorn::test::h264rw
