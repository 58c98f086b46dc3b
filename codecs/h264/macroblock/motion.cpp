#include "codecs/h264/kernels/inter.h"
#include "codecs/h264/macroblock/mb_decoder.h"
#include "codecs/h264/macroblock/partitions.h"
#include "codecs/h264/support/error.h"
#include "trace/trace.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {

namespace {

// The motion of a neighbouring partition for list `list` (8.4.1.3.2): not available, or its index (-1 for intra and
// for a list it does not use) and vector.
struct NeighbourMotion {
    bool available = false;
    int refIdx = -1;
    std::array<int, 2> mv{};
};

NeighbourMotion MotionAt(MbDecoder& m, const NeighbourPosition& n, int list)
{
    NeighbourMotion result;
    if (!n.mb)
        return result;
    result.available = true;
    if (n.mb == m.mb && !(m.motion_done & (1u << (4 * (n.y / 4) + n.x / 4)))) {
        result.available = false; // a later partition of this macroblock
        return result;
    }
    const BlockMotion& motion = m.MotionAt(n);
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed index, -1 for none
    result.refIdx = motion.ref_idx[list];
    if (result.refIdx >= 0)
        result.mv = {motion.mv[list][0], motion.mv[list][1]};
    // 8.4.1.3.1: in an MBAFF frame a neighbour of the other kind is seen in the current macroblock's lines and
    // references: a field's index counts fields, two to a frame.
    if (m.mbaff && result.refIdx >= 0 && n.mb->mb_field != m.field) {
        if (m.field) {
            result.mv[1] /= 2;
            result.refIdx *= 2;
        } else {
            result.mv[1] *= 2;
            result.refIdx >>= 1;
        }
    }
    return result;
}

constexpr int kMaxVector = 16384; // beyond every level's range, and within the stored 16 bits

void mark_done(MbDecoder& m, const MbPartition& p)
{
    for (int y = p.y; y < p.y + p.height; ++y)
        for (int x = p.x; x < p.x + p.width; ++x)
            m.motion_done |= static_cast<std::uint16_t>(1u << (4 * y + x));
}

void set_motion(MbDecoder& m, int list, const MbPartition& p, int refIdx, std::array<int, 2> mv)
{
    const StorablePicture* reference = m.RefPicture(list, refIdx);
    for (int y = p.y; y < p.y + p.height; ++y) {
        for (int x = p.x; x < p.x + p.width; ++x) {
            BlockMotion& motion = m.Motion(x, y);
            motion.ref_idx[list] = static_cast<std::int8_t>(refIdx);
            motion.mv[list] = {static_cast<std::int16_t>(mv[0]), static_cast<std::int16_t>(mv[1])};
            motion.ref_pic_identity[list] = reference ? reference->id : kNoReference;
        }
    }
}

// MinPositive (8.4.1.2.2).
int MinPositive(int x, int y)
{
    return x >= 0 && y >= 0 ? std::min(x, y) : std::max(x, y);
}

int Median(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

} // namespace

std::array<int, 2> predict_motion_vector(MbDecoder& m, int list, int refIdx, int x, int y, int width, int height)
{
    const NeighbourMotion a = MotionAt(m, m.get_neighbour_luma(x - 1, y), list);
    NeighbourMotion b = MotionAt(m, m.get_neighbour_luma(x, y - 1), list);
    NeighbourMotion c = MotionAt(m, m.get_neighbour_luma(x + width, y - 1), list);
    if (!c.available)
        c = MotionAt(m, m.get_neighbour_luma(x - 1, y - 1), list);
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
    const NeighbourMotion a = MotionAt(m, m.get_neighbour_luma(-1, 0), 0);
    const NeighbourMotion b = MotionAt(m, m.get_neighbour_luma(0, -1), 0);
    auto still = [](const NeighbourMotion& n) { return !n.available || (n.refIdx == 0 && n.mv == std::array{0, 0}); };
    std::array<int, 2> mv{};
    if (!still(a) && !still(b))
        mv = predict_motion_vector(m, 0, 0, 0, 0, 16, 16);
    const StorablePicture* reference = m.RefPicture(0, 0);
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            BlockMotion& motion = m.Motion(bx, by);
            motion = BlockMotion{};
            motion.ref_idx[0] = 0;
            motion.mv[0] = {static_cast<std::int16_t>(mv[0]), static_cast<std::int16_t>(mv[1])};
            motion.ref_pic_identity[0] = reference ? reference->id : kNoReference;
        }
    }
    m.motion_done = 0xFFFF;
}

} // namespace vorn::h264

namespace vorn::h264 {

void read_motion_info(MbDecoder& m, MotionReader& reader)
{
    Macroblock& mb = *m.mb;
    const bool bSlice = m.header.slice_type == B_SLICE;
    if (mb.mb_type == kSkipOrDirect) {
        derive_direct_motion(m, 0xF); // B_Direct_16x16
        return;
    }
    MbPartition parts[16];
    const int count = mb_partitions(mb, m.sub_mb_type, bSlice, parts);
    unsigned directQuarters = 0;
    for (int i = 0; i < count; ++i)
        if (parts[i].dir == kPredDirect)
            directQuarters |= 1u << parts[i].unit;
    if (directQuarters)
        derive_direct_motion(m, directQuarters);

    // All indices come first, list by list, then all differences (7.3.5.1, 7.3.5.2).
    int refIdx[2][4] = {};
    for (int list = 0; list < 2; ++list) {
        // A field macroblock chooses among twice as many references: fields.
        const int maxIndex = m.header.num_ref_idx_active[list] * (m.field ? 2 : 1) - 1;
        int lastUnit = -1;
        for (int i = 0; i < count; ++i) {
            const MbPartition& p = parts[i];
            if (p.unit == lastUnit || !UsesList(p.dir, list))
                continue;
            lastUnit = p.unit;
            if (maxIndex > 0 && !(mb.mb_type == kInter8x8 && m.p8x8_ref0))
                refIdx[list][p.unit] = reader.RefIdx(m, list, p.x, p.y, maxIndex);
            Require(refIdx[list][p.unit] <= maxIndex);
            // The contexts of the next indices look at this one.
            for (int j = i; j < count; ++j)
                if (parts[j].unit == p.unit)
                    for (int y = parts[j].y; y < parts[j].y + parts[j].height; ++y)
                        for (int x = parts[j].x; x < parts[j].x + parts[j].width; ++x)
                            m.Motion(x, y).ref_idx[list] = static_cast<std::int8_t>(refIdx[list][p.unit]);
        }
    }
    for (int list = 0; list < 2; ++list) {
        m.motion_done = 0;
        for (int i = 0; i < count; ++i) {
            const MbPartition& p = parts[i];
            if (UsesList(p.dir, list)) {
                const int index = refIdx[list][p.unit];
                const std::array<int, 2> predicted =
                    predict_motion_vector(m, list, index, 4 * p.x, 4 * p.y, 4 * p.width, 4 * p.height);
                std::array<int, 2> mv{};
                for (int c = 0; c < 2; ++c) {
                    const int mvd = reader.Mvd(m, list, c, p.x, p.y);
                    mv[c] = predicted[c] + mvd;
                    Require(mv[c] >= -kMaxVector && mv[c] < kMaxVector);
                    for (int y = p.y; y < p.y + p.height; ++y)
                        for (int x = p.x; x < p.x + p.width; ++x)
                            mb.mvd[list][y][x][c] = static_cast<std::int16_t>(mvd);
                }
                set_motion(m, list, p, index, mv);
            }
            mark_done(m, p);
        }
    }
    m.motion_done = 0xFFFF;
}

namespace {

// The co-located block of 8.4.1.2.1 for the 4x4 block (bx, by) of the macroblock: its vector, index and reference.
// How the co-located picture's structure relates to the current one's (8.4.1.2.1, vertMvScale).
enum class ColocatedScale {
    OneToOne,
    FrameToField, // a field decoded from the motion of a coded frame
    FieldToFrame, // a frame decoded from the motion of one of its pair's fields
};

struct Colocated {
    std::array<int, 2> mv{};
    int refIdx = -1;
    std::int32_t refPicId = kNoReference;
    ColocatedScale scale = ColocatedScale::OneToOne;
};

// The picture whose motion the co-located blocks carry, and how its block rows map to the current ones. `mixed`
// marks the interlaced combinations in which an MBAFF frame is the current picture or the co-located one: their
// rows follow the kind of each pair (colocated_row_mixed); the others map rows by `scale` alone.
struct ColocatedSource {
    const StorablePicture* picture;
    ColocatedScale scale;
    bool mixed = false;
};

// Of a complementary field pair, the field whose motion serves (table 8-6): for a field macroblock of an MBAFF
// frame the field of its own parity, else the field nearer in order to the current frame.
const StorablePicture* FieldOfPair(const MbDecoder& m, const StorablePicture& col)
{
    const StorablePicture* top = col.top_source ? col.top_source.get() : col.bottom_source.get();
    const StorablePicture* bottom = col.bottom_source ? col.bottom_source.get() : top;
    if (m.field)
        return m.top ? top : bottom;
    return std::abs(top->poc - m.picture.poc) < std::abs(bottom->poc - m.picture.poc) ? top : bottom;
}

ColocatedSource colocated_source(const MbDecoder& m, const StorablePicture& col)
{
    const bool pair = col.top_source || col.bottom_source;
    if (m.mbaff)
        return pair ? ColocatedSource{FieldOfPair(m, col), ColocatedScale::FieldToFrame, true}
                    : ColocatedSource{&col, ColocatedScale::OneToOne, true};
    if (m.picture.structure != FRAME && col.frame_source) {
        const StorablePicture* frame = col.frame_source.get();
        return {frame, ColocatedScale::FrameToField, frame->mb_aff_frame_flag};
    }
    if (m.picture.structure == FRAME && pair)
        return {FieldOfPair(m, col), ColocatedScale::FieldToFrame};
    return {&col, ColocatedScale::OneToOne};
}

// Table 8-8 where an MBAFF frame takes part: the block row, in the co-located picture's motion, of block row `by`
// of the current macroblock. An MBAFF frame keeps its pairs' motion by macroblock, the top one's four rows over the
// bottom one's. Pairs of the same kind meet block for block; a field macroblock over a frame pair takes its upper
// half from the top macroblock and the lower from the bottom one; a frame macroblock over a field pair takes the
// field nearer in order, at the rows of its own half of the pair. A field picture meets an MBAFF frame the same
// way, as a field macroblock of the parity of the field; an MBAFF frame meets a field as over a field pair.
int colocated_row_mixed(const MbDecoder& m, const ColocatedSource& source, int by, ColocatedScale& scale)
{
    const StorablePicture& col = *source.picture;
    if (col.structure != FRAME) {
        // An MBAFF frame over a field of a complementary pair: the field's rows hold the pairs' rows.
        if (m.field) {
            scale = ColocatedScale::OneToOne;
            return 4 * (m.mb_y / 2) + by;
        }
        return (4 * m.mb_y + by) / 2;
    }
    const bool fieldPicture = m.picture.structure != FRAME;
    const bool field = fieldPicture || m.field;
    const bool bottom = fieldPicture ? m.picture.structure == BOTTOM_FIELD : !m.top;
    // The macroblock row of the pair's top macroblock, and its address: a field's macroblock row spans one row of
    // pairs.
    const int pairRow = fieldPicture ? 2 * m.mb_y : m.mb_y & ~1;
    const int pairTop = fieldPicture ? 2 * m.address : m.address & ~1;
    const bool colField = col.mb_aff_frame_flag && col.mb_field[pairTop] != 0;
    if (field == colField) {
        scale = ColocatedScale::OneToOne;
        return 4 * (pairRow + (bottom ? 1 : 0)) + by;
    }
    if (field) {
        scale = ColocatedScale::FrameToField;
        return 4 * (pairRow + by / 2) + (2 * by) % 4;
    }
    scale = ColocatedScale::FieldToFrame;
    const bool top = std::abs(col.top_poc - m.picture.poc) < std::abs(col.bottom_poc - m.picture.poc);
    return 4 * (pairRow + (top ? 0 : 1)) + 2 * (m.address % 2) + by / 2;
}

Colocated colocated_block(MbDecoder& m, const ColocatedSource& source, int bx, int by)
{
    if (m.decoder.active_sps->direct_8x8_inference_flag) {
        // The corner block of the quarter stands for all four.
        bx = bx < 2 ? 0 : 3;
        by = by < 2 ? 0 : 3;
    }
    // 8.4.1.2.1: a field's block row r lies on row 2r of its frame; a frame's row r on row r / 2 of a field.
    ColocatedScale scale = source.scale;
    int row = 4 * m.mb_y + by;
    if (source.mixed)
        row = colocated_row_mixed(m, source, by, scale);
    else if (source.scale == ColocatedScale::FrameToField)
        row *= 2;
    else if (source.scale == ColocatedScale::FieldToFrame)
        row /= 2;
    const BlockMotion& motion = source.picture->Motion(4 * m.mb_x + bx, row);
    Colocated c;
    c.scale = scale;
    const int list = motion.ref_idx[0] >= 0 ? 0 : 1;
    if (motion.ref_idx[list] < 0)
        return c; // intra
    c.mv = {motion.mv[list][0], motion.mv[list][1]};
    c.refIdx = motion.ref_idx[list]; // NOLINT(bugprone-signed-char-misuse): a signed index
    c.refPicId = motion.ref_pic_identity[list];
    return c;
}

void set_block(MbDecoder& m, int bx, int by, int list, int refIdx, std::array<int, 2> mv)
{
    set_motion(m, list, {bx, by, 1, 1, kPredBi, 0}, refIdx, mv);
}

// Calls `derive` for each 4x4 block of the chosen quarters whose motion is derived; with direct_8x8_inference_flag a
// quarter's corner block stands for the rest of it (8.4.1.2).
template <class Derive>
void for_each_direct_block(MbDecoder& m, unsigned quarters, Derive derive)
{
    const bool inferred = m.decoder.active_sps->direct_8x8_inference_flag;
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            if (!(quarters & (1u << (2 * (by / 2) + bx / 2))))
                continue;
            if (inferred && (bx % 2 || by % 2))
                m.Motion(bx, by) = m.Motion(bx & ~1, by & ~1);
            else
                derive(bx, by);
        }
    }
}

void prepare_spatial_direct(MbDecoder& m, const StorablePicture& col, unsigned quarters)
{
    // 8.4.1.2.2: the indices and vectors of the macroblock as one 16x16 partition.
    int refIdx[2];
    std::array<int, 2> mvp[2];
    const std::uint16_t done = m.motion_done;
    m.motion_done = 0;
    for (int list = 0; list < 2; ++list) {
        const NeighbourMotion a = MotionAt(m, m.get_neighbour_luma(-1, 0), list);
        const NeighbourMotion b = MotionAt(m, m.get_neighbour_luma(0, -1), list);
        NeighbourMotion c = MotionAt(m, m.get_neighbour_luma(16, -1), list);
        if (!c.available)
            c = MotionAt(m, m.get_neighbour_luma(-1, -1), list);
        refIdx[list] = MinPositive(a.refIdx, MinPositive(b.refIdx, c.refIdx));
    }
    const bool directZero = refIdx[0] < 0 && refIdx[1] < 0;
    for (int list = 0; list < 2; ++list) {
        mvp[list] = {0, 0};
        if (!directZero && refIdx[list] >= 0)
            mvp[list] = predict_motion_vector(m, list, refIdx[list], 0, 0, 16, 16);
    }
    m.motion_done = done;
    if (directZero)
        refIdx[0] = refIdx[1] = 0;
    const bool colShortTerm = !col.is_long_term;
    // colZeroFlag matters only to a list whose index is 0: otherwise the co-located blocks need not be read.
    const bool readColocated = colShortTerm && !directZero && (refIdx[0] == 0 || refIdx[1] == 0);
    const ColocatedSource source = colocated_source(m, col);
    for_each_direct_block(m, quarters, [&](int bx, int by) {
        const Colocated c = readColocated ? colocated_block(m, source, bx, by) : Colocated{};
        const bool colZero =
            readColocated && c.refIdx == 0 && c.mv[0] >= -1 && c.mv[0] <= 1 && c.mv[1] >= -1 && c.mv[1] <= 1;
        m.Motion(bx, by) = BlockMotion{};
        for (int list = 0; list < 2; ++list) {
            if (refIdx[list] < 0)
                continue;
            const bool zero = directZero || (refIdx[list] == 0 && colZero);
            set_block(m, bx, by, list, refIdx[list], zero ? std::array{0, 0} : mvp[list]);
        }
    });
}

// 8.4.1.2.3: the entry of list 0 that holds the co-located block's reference: the same picture, the field of the
// current parity of a frame, or the frame that holds a field.
bool RefersTo(const StorablePicture& entry, const Colocated& c, PictureStructure current)
{
    switch (c.scale) {
    case ColocatedScale::FrameToField:
        return entry.frame_id == c.refPicId && entry.structure == current;
    case ColocatedScale::FieldToFrame:
        return entry.field_ids[0] == c.refPicId || entry.field_ids[1] == c.refPicId;
    default:
        return entry.id == c.refPicId;
    }
}

void temporal_direct(MbDecoder& m, const StorablePicture& col, unsigned quarters)
{
    // A field macroblock of an MBAFF frame counts in fields: its own, its lists', and that of list 1's first entry.
    const int currentPoc = m.Poc();
    const int colPoc = m.RefPicture(1, 0) ? m.RefPicture(1, 0)->poc : col.poc;
    const ColocatedSource source = colocated_source(m, col);
    for_each_direct_block(m, quarters, [&](int bx, int by) {
        const Colocated c = colocated_block(m, source, bx, by);
        // The co-located block's own reference, found in the current list 0 (8.4.1.2.3).
        int refIdxL0 = 0;
        if (c.refIdx >= 0) {
            refIdxL0 = -1;
            for (int i = 0; i < m.RefCount(0); ++i) {
                if (m.RefPicture(0, i) && RefersTo(*m.RefPicture(0, i), c, m.Structure())) {
                    refIdxL0 = i;
                    break;
                }
            }
            if (refIdxL0 < 0) {
                // The reference of a co-located frame block is found as that frame; one across fields and frames
                // as the frame or field that holds it.
                TraceFormat(c.scale == ColocatedScale::OneToOne
                                ? "5 temporal direct error colocated block has ref that is unavailable"
                                : "6 temporal direct error colocated block has ref that is unavailable");
                Refuse();
            }
        }
        const StorablePicture* ref0 = m.RefPicture(0, refIdxL0);
        Require(ref0 != nullptr);
        // The vertical vector in the current picture's lines.
        std::array<int, 2> mvCol = c.mv;
        if (c.scale == ColocatedScale::FrameToField)
            mvCol[1] /= 2;
        else if (c.scale == ColocatedScale::FieldToFrame)
            mvCol[1] *= 2;
        std::array<int, 2> mvL0 = mvCol;
        std::array<int, 2> mvL1{};
        if (!ref0->is_long_term) {
            const int scale = dist_scale_factor(currentPoc - ref0->poc, colPoc - ref0->poc);
            for (int k = 0; k < 2; ++k) {
                mvL0[k] = (scale * mvCol[k] + 128) >> 8;
                mvL1[k] = mvL0[k] - mvCol[k];
            }
        }
        m.Motion(bx, by) = BlockMotion{};
        set_block(m, bx, by, 0, refIdxL0, mvL0);
        set_block(m, bx, by, 1, 0, mvL1);
    });
}

} // namespace

void derive_direct_motion(MbDecoder& m, unsigned quarters)
{
    const StorablePicture* col = m.slice.lists.listX[1][0];
    if (!col) {
        TraceFormat("error in reference list..... ");
        Refuse();
    }
    Require(col->HasSamples());
    if (m.header.direct_spatial_mv_pred_flag)
        prepare_spatial_direct(m, *col, quarters);
    else
        temporal_direct(m, *col, quarters);
}

} // namespace vorn::h264
