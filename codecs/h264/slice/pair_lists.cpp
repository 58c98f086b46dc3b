/*
 * Expands each frame entry of a slice's lists into its two fields, once per macroblock parity.
 */
#include "codecs/h264/slice/pair_lists.h"

namespace vorn::h264 {

void init_pair_field_lists(const DecodedPictureBuffer& dpb, const RefPicLists& frames, PairFieldLists& fields)
{
    fields = PairFieldLists{};
    for (int list = 0; list < 2; ++list) {
        const int count = frames.listXsize[list];
        fields.listXsize[list] = 2 * count;
        for (int i = 0; i < count; ++i) {
            const StorablePicture* frame = frames.listX[list][i];
            for (const auto& store : dpb.fs) {
                // A null entry must not match a store whose frame is null.
                if (!frame || store->frame.get() != frame)
                    continue;
                // Frame entry 3 becomes entries 6 and 7: top then bottom for top macroblocks,
                // reversed for bottom ones.
                fields.listX[0][list][2 * i] = fields.listX[1][list][2 * i + 1] = store->top_field.get();
                fields.listX[1][list][2 * i] = fields.listX[0][list][2 * i + 1] = store->bottom_field.get();
            }
        }
    }
}

} // namespace vorn::h264
