/*
 * Converts between a frame and its fields by interleaving or separating lines, and links the
 * results by id so that either view leads to the other. Both directions allocate a new picture,
 * copy the shared header values, set the order counts and then copy the samples, if there are any.
 * Border padding comes last, once the lines are in place.
 */
#include "codecs/h264/dpb/field_pairs.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// Ids, order counts and source links are left out, since they differ between a frame and its
// fields; the callers set them.
void CopyHeader(const StorablePicture& from, StorablePicture& to)
{
    to.frameInfo = from.frameInfo;
    to.slice_type = from.slice_type;
    to.frame_num = from.frame_num;
    to.pic_num = from.pic_num;
    to.long_term_frame_idx = from.long_term_frame_idx;
    to.is_long_term = from.is_long_term;
    to.used_for_reference = from.used_for_reference;
    to.non_existing = from.non_existing;
    to.idr_flag = from.idr_flag;
    to.crop = from.crop;
}

} // namespace

PicturePtr FrameOfFields(const PicturePtr& top, const PicturePtr& bottom, std::int32_t id)
{
    // At least one field must be given, because the other is dereferenced when top is null.
    const StorablePicture& first = top ? *top : *bottom;
    const StorablePicture& upper = top ? *top : *bottom;
    const StorablePicture& lower = bottom ? *bottom : *top;
    PicturePtr frame = alloc_storable_picture(FRAME, first.size_x, 2 * first.size_y, first.HasSamples());
    CopyHeader(first, *frame);
    frame->id = id;
    frame->coded_frame = false;
    frame->top_poc = top ? top->poc : bottom->poc;
    frame->bottom_poc = bottom ? bottom->poc : top->poc;
    frame->poc = frame->frame_poc = std::min(frame->top_poc, frame->bottom_poc);
    // This replaces the copied flag: a pair needs both fields as references, while an unpaired
    // field stands on both sides and decides alone.
    frame->used_for_reference = upper.used_for_reference && lower.used_for_reference;
    frame->top_source = top;
    frame->bottom_source = bottom;
    for (const PicturePtr& field : {top, bottom})
        if (field)
            field->frame_id = id;
    frame->field_ids = {top ? top->id : kNoReference, bottom ? bottom->id : kNoReference};
    if (top && bottom && top->slice_type != bottom->slice_type)
        frame->slice_type = bottom->slice_type;
    if (!frame->HasSamples())
        return frame;
    for (int plane = 0; plane < 3; ++plane) {
        const Plane& even = upper.planes[plane];
        const Plane& odd = lower.planes[plane];
        Plane& target = frame->planes[plane];
        for (int y = 0; y < even.height; ++y) {
            // Row 3 of the fields lands in frame rows 6 and 7.
            std::copy_n(even.Row(y), even.width, target.Row(2 * y));
            std::copy_n(odd.Row(y), odd.width, target.Row(2 * y + 1));
        }
    }
    pad_picture_borders(*frame);
    return frame;
}

PicturePtr FieldOfFrame(const PicturePtr& coded, PictureStructure parity, std::int32_t id)
{
    StorablePicture& frame = *coded;
    PicturePtr field = alloc_storable_picture(parity, frame.size_x, frame.size_y / 2, frame.HasSamples());
    CopyHeader(frame, *field);
    field->id = id;
    field->coded_frame = true;
    // A field has a single order count, so all four values take the one of its parity.
    field->poc = field->top_poc = field->bottom_poc = parity == TOP_FIELD ? frame.top_poc : frame.bottom_poc;
    field->frame_poc = field->poc;
    field->frame_source = coded;
    field->frame_id = frame.id;
    // The frame is changed too: it records the new field's id, in slot 0 for top and 1 for bottom.
    frame.field_ids[parity == TOP_FIELD ? 0 : 1] = id;
    if (!field->HasSamples())
        return field;
    const int offset = parity == TOP_FIELD ? 0 : 1;
    for (int plane = 0; plane < 3; ++plane) {
        const Plane& source = frame.planes[plane];
        Plane& target = field->planes[plane];
        // The target's height bounds the loop; row 3 of a bottom field reads frame row 7.
        for (int y = 0; y < target.height; ++y)
            std::copy_n(source.Row(2 * y + offset), source.width, target.Row(y));
    }
    pad_picture_borders(*field);
    return field;
}

} // namespace vorn::h264
