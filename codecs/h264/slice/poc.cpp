/*
 * Derives the picture order counts that decide output order and the order of B lists. decode_poc
 * picks one of three derivations by the sequence's type and only reads the state, so it gives the
 * same result until save_poc_state runs at the end of the picture. Types 1 and 2 share
 * FrameNumOffset, which extends frame_num past its wrap, while type 0 extends the transmitted low
 * bits instead. The derivations end in Assign, which bounds the counts. check_poc_lsb stands apart
 * and feeds only a trace message.
 */
#include "codecs/h264/slice/poc.h"

#include "codecs/h264/support/error.h"
#include "trace/trace.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// After a picture with operation 5, frame_num counts from 0 and the offset restarts (8.2.1.2, 8.2.1.3).
int FrameNumOffset(const SPS& sps, const SliceHeader& header, const PocState& previous)
{
    if (header.idr_flag)
        return 0;
    const int previousOffset = previous.mmco5_in_last_picture ? 0 : previous.PreviousFrameNumOffset;
    const int maxFrameNum = 1 << (sps.log2_max_frame_num_minus4 + 4);
    const int previousFrameNum = previous.mmco5_in_last_picture ? 0 : previous.PreviousFrameNum;
    // A smaller frame_num than before means that it wrapped. With a maximum of 16, going from 15
    // to 0 adds 16 to the offset, so the sum goes from 15 to 16.
    return static_cast<int>(header.frame_num) < previousFrameNum ? previousOffset + maxFrameNum : previousOffset;
}

// Counts stay within half the range of int, so that differences of two never overflow; a conforming stream is far
// inside it.
constexpr std::int64_t kPocLimit = 1 << 30;

int Bounded(std::int64_t poc)
{
    // The clamp works on 64 bits, before the narrowing, so an oversized sum ends at the limit
    // instead of changing sign.
    return static_cast<int>(std::clamp(poc, -kPocLimit, kPocLimit));
}

void Assign(const SliceHeader& header, std::int64_t topCount, std::int64_t bottomCount, PictureOrder& order)
{
    const int top = Bounded(topCount);
    const int bottom = Bounded(bottomCount);
    // Both counts are stored for a field too, but only the one of its own parity reaches framepoc
    // and ThisPOC.
    order.toppoc = top;
    order.bottompoc = bottom;
    switch (header.structure) {
    case FRAME:
        order.framepoc = order.ThisPOC = std::min(top, bottom);
        break;
    case TOP_FIELD:
        order.framepoc = order.ThisPOC = top;
        break;
    case BOTTOM_FIELD:
        order.framepoc = order.ThisPOC = bottom;
        break;
    }
}

PictureOrder PocType0(const SPS& sps, const SliceHeader& header, const PocState& previous)
{
    const int maxLsb = 1 << (sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    int prevMsb = previous.PrevPicOrderCntMsb;
    int prevLsb = previous.PrevPicOrderCntLsb;
    if (header.idr_flag) {
        prevMsb = prevLsb = 0;
    } else if (previous.mmco5_in_last_picture) {
        // After operation 5 the re-based top count takes the place of the low bits. A bottom field
        // has no top count to offer, so 0 is used.
        prevMsb = 0;
        prevLsb = previous.last_was_bottom_field ? 0 : previous.last_top_poc;
    }
    const int lsb = static_cast<int>(header.pic_order_cnt_lsb);
    int msb = std::clamp(prevMsb, -static_cast<int>(kPocLimit), static_cast<int>(kPocLimit));
    // A jump of half the range or more is taken as a wrap. With maxLsb 16, previous lsb 14 and msb
    // 0, an lsb of 2 gives msb 16 and count 18. In the other direction, previous lsb 1 and msb 16
    // with an lsb of 15 give msb 0 and count 15.
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
        msb = prevMsb + maxLsb;
    else if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
        msb = prevMsb - maxLsb;
    // A stream taken up at a picture other than an IDR one has no previous picture: its first count does not wrap
    // below zero.
    if (previous.after_start && msb < -1)
        msb = maxLsb;

    PictureOrder order;
    order.PicOrderCntMsb = msb;
    const std::int64_t top = static_cast<std::int64_t>(msb) + lsb;
    // The bottom delta applies to frames only; a field takes msb + lsb whatever its parity.
    const std::int64_t bottom = header.structure == FRAME ? top + header.delta_pic_order_cnt_bottom : top;
    Assign(header, top, bottom, order);
    return order;
}

PictureOrder PocType1(const SPS& sps, const SliceHeader& header, const PocState& previous)
{
    PictureOrder order;
    order.FrameNumOffset = FrameNumOffset(sps, header, previous);
    const int cycle = sps.num_ref_frames_in_pic_order_cnt_cycle;
    // An empty cycle leaves this at 0, which also keeps the divisions by `cycle` below from being
    // reached.
    int absFrameNum = cycle != 0 ? order.FrameNumOffset + static_cast<int>(header.frame_num) : 0;
    // A non-reference picture is counted from the reference frame before it;
    // offset_for_non_ref_pic then shifts it from there.
    if (header.nal_ref_idc == 0 && absFrameNum > 0)
        --absFrameNum;

    std::int64_t expected = 0;
    if (absFrameNum > 0) {
        std::int64_t deltaPerCycle = 0;
        for (int i = 0; i < cycle; ++i)
            deltaPerCycle += sps.offset_for_ref_frame[i];
        // Whole cycles are added first, then the part of the current one. With offsets {2, 4} and
        // absFrameNum 5, cycleCount is 2 and inCycle 0, so expected is 2 * 6 + 2 = 14.
        const int cycleCount = (absFrameNum - 1) / cycle;
        const int inCycle = (absFrameNum - 1) % cycle;
        expected = cycleCount * deltaPerCycle;
        for (int i = 0; i <= inCycle; ++i)
            expected += sps.offset_for_ref_frame[i];
    }
    if (header.nal_ref_idc == 0)
        expected += sps.offset_for_non_ref_pic;

    // An IDR picture counts from 0: its delta_pic_order_cnt[0] is not added.
    const std::int32_t delta0 = header.idr_flag ? 0 : header.delta_pic_order_cnt[0];
    const std::int64_t top = expected + delta0;
    std::int64_t bottom = top + sps.offset_for_top_to_bottom_field + header.delta_pic_order_cnt[1];
    // A bottom field carries its own delta in element 0, so the sum starts again from `expected`
    // and leaves element 1 out.
    if (header.structure == BOTTOM_FIELD)
        bottom = expected + sps.offset_for_top_to_bottom_field + delta0;
    Assign(header, top, bottom, order);
    return order;
}

PictureOrder PocType2(const SPS& sps, const SliceHeader& header, const PocState& previous)
{
    PictureOrder order;
    order.FrameNumOffset = FrameNumOffset(sps, header, previous);
    std::int64_t poc = 0;
    if (!header.idr_flag) {
        // Output follows decoding order: reference pictures get even counts and the others the odd
        // count just below. Offset 16 with frame_num 3 gives 38, or 37 for a non-reference
        // picture.
        poc = 2 * (static_cast<std::int64_t>(order.FrameNumOffset) + header.frame_num);
        if (header.nal_ref_idc == 0)
            --poc;
    }
    Assign(header, poc, poc, order);
    return order;
}

} // namespace

PictureOrder decode_poc(const SPS& sps, const SliceHeader& header, const PocState& previous)
{
    // Type 0 is exempt because it does not compute its count from frame_num.
    if (sps.pic_order_cnt_type != 0 && header.idr_flag && header.frame_num != 0)
        error(-1020, "frame_num != 0 in idr pix");
    switch (sps.pic_order_cnt_type) {
    case 0:
        return PocType0(sps, header, previous);
    case 1:
        return PocType1(sps, header, previous);
    default:
        return PocType2(sps, header, previous);
    }
}

void check_poc_lsb(const SPS& sps, const SliceHeader& header, PocState& state)
{
    if (sps.pic_order_cnt_type != 0)
        return;
    const std::uint32_t lsb = header.pic_order_cnt_lsb;
    if (header.idr_flag)
        state.older_lsb = state.last_lsb = 0;
    if ((header.slice_type == I_SLICE || header.slice_type == P_SLICE) && header.first_mb_in_slice == 0) {
        state.older_lsb = state.last_lsb;
        state.last_lsb = lsb;
        return;
    }
    // When the window itself wraps, the test splits in two: with older 14 and last 2, an lsb of 15
    // or 1 passes and 5 is traced.
    const bool inRange = state.older_lsb <= state.last_lsb ? state.older_lsb <= lsb && lsb <= state.last_lsb
                                                           : lsb > state.older_lsb || lsb <= state.last_lsb;
    if (!inRange)
        TraceFormat("\n h264_error: poc number is wrong...");
}

void save_poc_state(const SPS& sps, const SliceHeader& header, const PictureOrder& order, bool hadMmco5,
                    PocState& state)
{
    state.after_start = false;
    if (sps.pic_order_cnt_type == 0) {
        // Type 0 looks back to the previous reference picture, the others to the previous picture.
        if (header.nal_ref_idc != 0) {
            // This flag makes PocType0 ignore the saved msb and lsb and start from last_top_poc,
            // so these members must be saved together.
            state.mmco5_in_last_picture = hadMmco5;
            state.last_was_bottom_field = header.structure == BOTTOM_FIELD;
            // 8.2.1.1: after operation 5 the next picture starts from this one's re-based top count.
            state.PrevPicOrderCntMsb = order.PicOrderCntMsb;
            state.PrevPicOrderCntLsb = static_cast<int>(header.pic_order_cnt_lsb);
            state.last_top_poc = order.toppoc;
        }
    } else {
        // Non-reference pictures are recorded as well, because a frame_num wrap is detected
        // against the picture directly before.
        state.mmco5_in_last_picture = hadMmco5;
        state.PreviousFrameNum = static_cast<int>(header.frame_num);
        state.PreviousFrameNumOffset = order.FrameNumOffset;
    }
}

} // namespace vorn::h264
