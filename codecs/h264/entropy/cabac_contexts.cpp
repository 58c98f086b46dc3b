// Where each context slot takes its (m, n) pair from: the standard's ctxIdx of the syntax element and bin that the
// slot serves.
#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"
#include "codecs/h264/kernels/quant_tables.h"
#include "codecs/h264/support/error.h"

#include <algorithm>
#include <initializer_list>

namespace vorn::h264 {
namespace {

// The clamp keeps the state within 0..62: a value of 1 gives state 62 with valMPS 0, and 126 gives
// state 62 with valMPS 1.
constexpr int kMinState = 1;
constexpr int kMaxState = 126;
// With m = 0 the QP drops out, so a slot without a ctxIdx gets 64 at any QP, which is state 0 with
// valMPS 1.
constexpr int kUnusedM = 0;
constexpr int kUnusedN = 64;
constexpr int kIntraModel = 0;

// `count` slots of a row from `slot` on take the pairs of ctxIdx `ctxIdx` on.
struct SlotRun {
    int row;
    int slot;
    int count;
    int ctxIdx;
};

// Binds one column of the init table and one QP, so that the calls further down name only slots
// and ctxIdx values. Both must be in range already; init_cabac_contexts checks them.
class ContextInit {
public:
    ContextInit(int model, int qp) : m_model(model), m_qp(qp) {}

    template <std::size_t kRows, std::size_t kSlots>
    void operator()(ContextState (&group)[kRows][kSlots], std::initializer_list<SlotRun> runs) const
    {
        // The whole group is filled before the runs are laid over it, so gaps between runs hold a
        // defined state and nothing of the previous slice.
        for (auto& row : group)
            for (ContextState& context : row)
                init_context_state(context, kUnusedM, kUnusedN, m_qp);
        // A run must stay inside its row: {0, 4, 5, 6} on mb_type gives slots 4..8 the pairs of
        // ctxIdx 6..10, while slot 3 keeps the fill.
        for (const SlotRun& run : runs)
            for (int i = 0; i < run.count; ++i)
                Init(group[run.row][run.slot + i], run.ctxIdx + i);
    }

    // A group of one row, whose first `count` slots are ctxIdx `ctxIdx` on.
    template <std::size_t kSlots>
    void operator()(ContextState (&group)[kSlots], int ctxIdx, int count) const
    {
        for (int i = 0; i < static_cast<int>(kSlots); ++i)
            if (i < count)
                Init(group[i], ctxIdx + i);
            else
                init_context_state(group[i], kUnusedM, kUnusedN, m_qp);
    }

    bool Intra() const { return m_model == kIntraModel; }

private:
    void Init(ContextState& context, int ctxIdx) const
    {
        const CabacInitPair pair = kCabacInitTable[ctxIdx][m_model];
        init_context_state(context, pair.m, pair.n, m_qp);
    }

    int m_model;
    int m_qp;
};

// The residual groups: one run per block kind, at the rows that the kind uses.
void InitResidualGroup(const ContextInit& init, ContextState (&group)[8][15], int dc16, int ac16, int luma,
                       int chromaDc, int chromaAc)
{
    // The flag of a block's last possible coefficient is never coded, so 16 coefficients need 15
    // slots, the 15 of an AC kind need 14, and the 4 of chroma DC need 3.
    init(group, {{kMapRowIntra16x16Dc, 0, 15, dc16},
                 {kMapRowIntra16x16Ac, 1, 14, ac16},
                 {kMapRowLuma4x4, 0, 15, luma},
                 {kMapRowChromaDc, 0, 3, chromaDc},
                 {kMapRowChromaAc, 1, 14, chromaAc}});
}

// Each kind owns ten consecutive ctxIdx values, five for `one` and five for `abs`, except chroma
// DC with nine. Hence its count of 4 for `abs`: it takes 262..265, and 266 is already the first
// value of chroma AC.
void InitLevelGroup(const ContextInit& init, ContextState (&group)[8][5], int first, int chromaDcCount)
{
    init(group, {{kCbpRowIntra16x16Dc, 0, 5, first},
                 {kCbpRowIntra16x16Ac, 0, 5, first + 10},
                 {kCbpRowLuma4x4, 0, 5, first + 20},
                 {kCbpRowChromaDc, 0, chromaDcCount, first + 30},
                 {kCbpRowChromaAc, 0, 5, first + 39}});
}

} // namespace

void init_context_state(ContextState& context, int m, int n, int sliceQp)
{
    // At QP 26, m = 20 and n = -15 give (520 >> 4) - 15 = 17, which is below 64, so the state is
    // 63 - 17 = 46 with valMPS 0. The shift rounds negative products down.
    const int pre = std::clamp(((m * sliceQp) >> 4) + n, kMinState, kMaxState);
    const bool mps = pre >= 64;
    context.state = static_cast<std::uint16_t>(mps ? pre - 64 : 63 - pre);
    context.mps = mps;
}

void init_cabac_contexts(MotionInfoContexts& motion, TextureInfoContexts& texture, bool intraSlice, int cabac_init_idc,
                         int sliceQp)
{
    Require(cabac_init_idc >= 0 && cabac_init_idc <= 2 && sliceQp >= 0 && sliceQp <= kMaxQp);
    const ContextInit init(intraSlice ? kIntraModel : cabac_init_idc + 1, sliceQp);

    // Row 3 of mb_type is never read.
    if (init.Intra())
        init(motion.mb_type_contexts, {{0, 0, 3, 3}, {0, 4, 5, 6}, {1, 0, 11, 0}});
    else
        init(motion.mb_type_contexts, {{0, 0, 3, 3},
                                       {0, 4, 5, 6},
                                       {1, 0, 3, 11},
                                       {1, 4, 3, 14},
                                       {1, 7, 1, 17},
                                       {1, 8, 3, 18},
                                       {2, 0, 3, 27},
                                       {2, 4, 3, 30},
                                       {2, 7, 3, 24}});
    init(motion.b8_type_contexts, {{0, 1, 1, 21}, {0, 3, 2, 22}, {1, 0, 4, 36}});
    // Slots 0..4 serve the horizontal component (ctxIdx 40..46) and 5..9 the vertical one
    // (47..53). Row 0 holds the contexts of the first bin, row 1 those of the later bins.
    init(motion.mv_res_contexts,
         {{0, 0, 1, 40}, {0, 2, 2, 41}, {0, 5, 1, 47}, {0, 7, 2, 48}, {1, 0, 4, 43}, {1, 5, 4, 50}});
    init(motion.ref_no_contexts, {{0, 0, 6, 54}});
    init(motion.delta_qp_contexts, 60, 4);
    init(motion.mb_aff_contexts, 70, 3);

    init(texture.ipr_contexts, 68, 2);
    init(texture.cipr_contexts, 64, 4);
    init(texture.cbp_contexts, {{0, 0, 4, 73}, {1, 0, 4, 77}, {2, 0, 4, 81}});
    init(texture.bcbp_contexts, {{kCbpRowIntra16x16Dc, 0, 4, 85},
                                 {kCbpRowIntra16x16Ac, 0, 4, 89},
                                 {kCbpRowLuma4x4, 0, 4, 93},
                                 {kCbpRowChromaDc, 0, 4, 97},
                                 {kCbpRowChromaAc, 0, 4, 101}});
    InitResidualGroup(init, texture.map_contexts, 105, 120, 134, 149, 152);
    InitResidualGroup(init, texture.last_contexts, 166, 181, 195, 210, 213);
    InitLevelGroup(init, texture.one_contexts, 227, 5);
    InitLevelGroup(init, texture.abs_contexts, 232, 4);
    InitResidualGroup(init, texture.fld_map_contexts, 277, 292, 306, 321, 324);
    InitResidualGroup(init, texture.fld_last_contexts, 338, 353, 367, 382, 385);
}

MotionInfoContexts* create_contexts_MotionInfo()
{
    return allocate_zeroed<MotionInfoContexts>("create_contexts_MotionInfo: deco_ctx");
}

TextureInfoContexts* create_contexts_TextureInfo()
{
    return allocate_zeroed<TextureInfoContexts>("create_contexts_TextureInfo: deco_ctx");
}

// Deleting null has no effect, so a failed allocation needs no check here.
void delete_contexts(MotionInfoContexts* contexts)
{
    delete contexts;
}

void delete_contexts(TextureInfoContexts* contexts)
{
    delete contexts;
}

} // namespace vorn::h264
