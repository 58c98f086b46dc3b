#include "codecs/h264/macroblock/mb_decoder.h"

#include <algorithm>

namespace vorn::h264 {

namespace {

// The motion of a neighbouring partition for list `list` (8.4.1.3.2): not available, or its index (-1 for intra and
// for a list it does not use) and vector.
struct NeighbourMotion {
    bool available = false;
    int refIdx = -1;
    std::array<int, 2> mv{};
};

NeighbourMotion MotionAt(MbDecoder& m, const Neighbour& n, int list)
{
    NeighbourMotion result;
    if (!n.mb)
        return result;
    result.available = true;
    if (n.mb == m.mb && !(m.motion_done & (1u << (4 * (n.y / 4) + n.x / 4)))) {
        result.available = false; // a later partition of this macroblock
        return result;
    }
    const int address = n.address;
    const int width = m.decoder.geometry.PicWidthInMbs;
    const BlockMotion& motion = m.picture.Motion(4 * (address % width) + n.x / 4, 4 * (address / width) + n.y / 4);
    result.refIdx = motion.ref_idx[list];
    if (result.refIdx >= 0)
        result.mv = {motion.mv[list][0], motion.mv[list][1]};
    return result;
}

int Median(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

std::array<int, 2> predict_motion_vector(MbDecoder& m, int list, int refIdx, int x, int y, int width, int height)
{
    const NeighbourMotion a = MotionAt(m, m.Locate(x - 1, y), list);
    NeighbourMotion b = MotionAt(m, m.Locate(x, y - 1), list);
    NeighbourMotion c = MotionAt(m, m.Locate(x + width, y - 1), list);
    if (!c.available)
        c = MotionAt(m, m.Locate(x - 1, y - 1), list);
    if (!b.available && !c.available && a.available)
        b = c = a;

    // 8.4.1.3: the directional partitions first, then a single matching neighbour, then the median.
    if (width == 16 && height == 8) {
        if (y == 0 && b.refIdx == refIdx)
            return b.mv;
        if (y == 8 && a.refIdx == refIdx)
            return a.mv;
    } else if (width == 8 && height == 16) {
        if (x == 0 && a.refIdx == refIdx)
            return a.mv;
        if (x == 8 && c.refIdx == refIdx)
            return c.mv;
    }
    const int matches = (a.refIdx == refIdx) + (b.refIdx == refIdx) + (c.refIdx == refIdx);
    if (matches == 1)
        return a.refIdx == refIdx ? a.mv : b.refIdx == refIdx ? b.mv : c.mv;
    return {Median(a.mv[0], b.mv[0], c.mv[0]), Median(a.mv[1], b.mv[1], c.mv[1])};
}

void derive_p_skip_motion(MbDecoder& m)
{
    // 8.4.1.1: a zero vector where a neighbour is missing or still with index 0.
    const NeighbourMotion a = MotionAt(m, m.Locate(-1, 0), 0);
    const NeighbourMotion b = MotionAt(m, m.Locate(0, -1), 0);
    auto still = [](const NeighbourMotion& n) { return !n.available || (n.refIdx == 0 && n.mv == std::array{0, 0}); };
    std::array<int, 2> mv{};
    if (!still(a) && !still(b))
        mv = predict_motion_vector(m, 0, 0, 0, 0, 16, 16);
    const StorablePicture* reference = m.slice.lists.listX[0][0];
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            BlockMotion& motion = m.Motion(bx, by);
            motion = BlockMotion{};
            motion.ref_idx[0] = 0;
            motion.mv[0] = {static_cast<std::int16_t>(mv[0]), static_cast<std::int16_t>(mv[1])};
            motion.ref_pic_id[0] = reference ? reference->id : kNoReference;
        }
    }
    m.motion_done = 0xFFFF;
}

} // namespace vorn::h264
