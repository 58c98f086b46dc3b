// The arithmetic decoding engine of CABAC slices (H.264, 9.3.1.2 and 9.3.3.2) and the two records of context states,
// initialised per slice from the standard's (m, n) pairs (9.3.1.1).
#pragma once

#include "codecs/h264/entropy/cabac_tables.h"

#include <bit>
#include <cstdint>

namespace vorn::h264 {

// The engine of one data partition. Bytes come from `stream`, one at a time from `read_len` on; past
// `code_len` it reads zeros, so that a damaged slice never reads outside its data.
struct DecodingEnvironment {
    std::uint32_t range = 0;  // codIRange: 9 bits after renormalisation
    std::uint32_t value = 0;  // codIOffset, below range
    std::uint32_t buffer = 0; // its low bits_to_go bits are the stream's next bits
    int bits_to_go = 0;
    const std::uint8_t* stream = nullptr;
    int read_len = 0; // the next byte to load
    int code_len = 0;
};

// One context variable: pStateIdx and valMPS.
struct ContextState {
    std::uint16_t state = 0;
    std::uint8_t mps = 0;
};

// Starts the engine at byte `firstByte` of a stream of `length` bytes: codIRange = 510, codIOffset = its first 9 bits.
void arideco_start(DecodingEnvironment& dep, const std::uint8_t* stream, int firstByte, int length);

// DecodeDecision, DecodeBypass and DecodeTerminate. A terminating bin of 1 leaves the engine as it was. The first two
// are inline, since every syntax element runs them.
inline int decode_bin(DecodingEnvironment& dep, ContextState& context);
inline int decode_bypass(DecodingEnvironment& dep);
int decode_terminate(DecodingEnvironment& dep);

// The position of the stream's next unread bit, counted from the stream's start: after a terminating bin of 1 it is
// where the bits that follow begin (the pcm samples of an I_PCM macroblock are byte-aligned from there).
int arideco_bit_position(const DecodingEnvironment& dep);

// Bits consumed so far; only differences of it mean anything.
inline int arideco_bits_read(const DecodingEnvironment& dep)
{
    return arideco_bit_position(dep);
}

// True once a bit from beyond the data has entered the engine: a conforming slice never gets there.
bool arideco_exhausted(const DecodingEnvironment& dep);

// Steps the byte position past one more byte.
void arideco_done(DecodingEnvironment& dep);

// An engine of its own, for a holder that keeps none by value: zeroed, or null after a report when memory is short.
// Freeing a null engine is reported and does nothing else.
DecodingEnvironment* arideco_create_decoding_environment();
void delete_decoding_environment(DecodingEnvironment* dep);

// The contexts of the macroblock and motion syntax elements. Each slot's ctxIdx is told where the records are
// initialised; a slot that no element reads starts as (m, n) = (0, 64).
struct MotionInfoContexts {
    ContextState mb_type_contexts[4][11];
    ContextState b8_type_contexts[2][9];
    ContextState mv_res_contexts[2][10];
    ContextState ref_no_contexts[2][6];
    ContextState delta_qp_contexts[4];
    ContextState mb_aff_contexts[4];
};

// The contexts of the residual and of the intra modes and coded_block_pattern. The rows of bcbp, one and abs are by
// block kind: 0 Intra16x16 DC, 1 Intra16x16 AC, 4 luma 4x4, 5 chroma DC, 6 chroma AC; those of map, last, fld_map and
// fld_last are 0, 1, 5, 6, 7 for the same kinds. AC rows start at slot 1.
struct TextureInfoContexts {
    ContextState ipr_contexts[2];
    ContextState cipr_contexts[4];
    ContextState cbp_contexts[3][4];
    ContextState bcbp_contexts[8][4];
    ContextState map_contexts[8][15];
    ContextState last_contexts[8][15];
    ContextState one_contexts[8][5];
    ContextState abs_contexts[8][5];
    ContextState fld_map_contexts[8][15];
    ContextState fld_last_contexts[8][15];
};

// The standard's rows for the residual groups, by block kind.
enum CabacBlockRow : int {
    kCbpRowIntra16x16Dc = 0,
    kCbpRowIntra16x16Ac = 1,
    kCbpRowLuma4x4 = 4,
    kCbpRowChromaDc = 5,
    kCbpRowChromaAc = 6,
};
enum CabacMapRow : int {
    kMapRowIntra16x16Dc = 0,
    kMapRowIntra16x16Ac = 1,
    kMapRowLuma4x4 = 5,
    kMapRowChromaDc = 6,
    kMapRowChromaAc = 7,
};

// Context records of their own, zeroed, or null after a report when memory is short. A null record is not freed.
MotionInfoContexts* create_contexts_MotionInfo();
TextureInfoContexts* create_contexts_TextureInfo();
void delete_contexts(MotionInfoContexts* contexts);
void delete_contexts(TextureInfoContexts* contexts);

// One context from its (m, n) pair at the slice's QP (9.3.1.1).
void init_context_state(ContextState& context, int m, int n, int sliceQp);

// Every context of both records, from the I-slice table or from model cabac_init_idc (0..2) of the P, SP and B
// table. A model above 2 or a QP outside 0..51 refuses the slice.
void init_cabac_contexts(MotionInfoContexts& motion, TextureInfoContexts& texture, bool intraSlice, int cabac_init_idc,
                         int sliceQp);

namespace cabac_engine {

inline constexpr int kOffsetBits = 9;
inline constexpr int kRangeLeadingZeros = 32 - kOffsetBits; // of a renormalised range, 256..510

inline std::uint32_t NextByte(DecodingEnvironment& dep)
{
    const std::uint32_t byte = dep.read_len < dep.code_len ? dep.stream[dep.read_len] : 0;
    ++dep.read_len;
    return byte;
}

// The next `count` bits (at most 9), first in the top bit.
inline std::uint32_t NextBits(DecodingEnvironment& dep, int count)
{
    while (dep.bits_to_go < count) {
        dep.buffer = dep.buffer << 8 | NextByte(dep);
        dep.bits_to_go += 8;
    }
    dep.bits_to_go -= count;
    return dep.buffer >> dep.bits_to_go & ((1u << count) - 1);
}

// RenormD, all the doublings at once.
inline void Renormalise(DecodingEnvironment& dep)
{
    const int shift = std::countl_zero(dep.range) - kRangeLeadingZeros;
    if (shift > 0) {
        dep.range <<= shift;
        dep.value = dep.value << shift | NextBits(dep, shift);
    }
}

} // namespace cabac_engine

inline int decode_bin(DecodingEnvironment& dep, ContextState& context)
{
    const int state = context.state;
    int bin = context.mps;
    const std::uint32_t rangeLps = kRangeTabLPS[state][(dep.range >> 6) & 3];
    dep.range -= rangeLps;
    if (dep.value < dep.range) {
        context.state = static_cast<std::uint16_t>(trans_idx_mps(state));
        if (dep.range >= 256)
            return bin;
    } else {
        dep.value -= dep.range;
        dep.range = rangeLps;
        bin ^= 1;
        if (state == 0)
            context.mps ^= 1;
        context.state = kTransIdxLPS[state];
    }
    cabac_engine::Renormalise(dep);
    return bin;
}

inline int decode_bypass(DecodingEnvironment& dep)
{
    dep.value = dep.value << 1 | cabac_engine::NextBits(dep, 1);
    if (dep.value < dep.range)
        return 0;
    dep.value -= dep.range;
    return 1;
}

} // namespace vorn::h264
