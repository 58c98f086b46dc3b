// Writes one slice: its header, then macroblocks one at a time in the slice's order (7.3.4, 7.3.5).
// Each macroblock carries no residual, so that its samples are its prediction: I_PCM gives exact samples,
// the inter types give motion-compensated copies. With CABAC only I_PCM and P_Skip macroblocks are written, in I and
// P slices; I_PCM in P slices not with slice groups.
//
// An MBAFF frame is written pair by pair: Pair() before each pair's top macroblock says whether the pair is coded
// as two field macroblocks or two frame ones, and the slice writes mb_field_decoding_flag where 7.3.4 has it. A pair
// whose macroblocks are both skipped takes the flag that 7.4.4 infers, whatever Pair() said.
#pragma once

#include "tests/codecs/h264/writer/cabac_encoder.h"
#include "tests/codecs/h264/writer/picture.h"
#include "tests/codecs/h264/writer/syntax.h"

#include <map>
#include <optional>

namespace vorn::test::h264w {

struct Vector {
    int x = 0;
    int y = 0;
};

// The prediction of a 16x16 inter macroblock: the list or lists it uses, with a reference index and a vector
// difference for each (the decoder adds the vector prediction of 8.4.1.3).
struct Inter {
    bool l0 = true;
    bool l1 = false;
    int refL0 = 0;
    int refL1 = 0;
    Vector mvdL0;
    Vector mvdL1;
};

class SliceWriter {
public:
    SliceWriter(const Sps& sps, const Pps& pps, const SliceHeader& header);

    // The macroblock's samples from a picture of the slice's own size (a field for a field slice). With slice
    // groups or in arbitrary slice order the addresses are those of the slice's own macroblocks, in its order.
    // In an MBAFF frame `source` is the frame and the address is that of the macroblock within its pair (6.4.1).
    SliceWriter& Pcm(const Picture& source, int mbAddress);
    SliceWriter& Pair(bool field);
    SliceWriter& Skip();                        // P_Skip or B_Skip
    SliceWriter& Direct();                      // B_Direct_16x16
    SliceWriter& Predicted(const Inter& inter); // P_L0_16x16, B_L0_16x16, B_L1_16x16 or B_Bi_16x16

    Bytes Unit() const;

private:
    void Type(int pType, int bType);
    void ReferenceIndex(int index, int active);
    // CAVLC: the skip run before a macroblock that is coded, and its pair's flag where one is due.
    void StartCodedMacroblock();
    // Counts the macroblock just begun, so that an MBAFF slice knows top from bottom.
    void Advance();
    void PcmSamples(const Picture& source, int mbAddress);
    // With CABAC: ends the macroblock before this one (end_of_slice_flag 0), and returns the encoder.
    CabacEncoder& NextCabacMacroblock();
    bool Written(int mbAddress) const;
    // The address of the next macroblock; -1 with slice groups, where the writer is not told it.
    int NextAddress() const;
    // The macroblocks A and B of 6.4.10.1 (by 6.4.12.2 in an MBAFF frame, for a pair of the given kind) that are in
    // the slice, or -1.
    std::array<int, 2> NeighboursAB(int mbAddress, bool pairField) const;
    // The kind of the macroblock's pair as the decoder knows it when it decodes mb_skip_flag: read, or inferred
    // from the neighbour pairs (7.4.4) while no macroblock of the pair was coded.
    bool KnownPairField(int mbAddress) const;
    // With CABAC: mb_skip_flag of a P slice, with ctxIdxInc from the neighbours not skipped (9.3.3.1.1.1).
    void CabacSkipFlag(CabacEncoder& cabac, int mbAddress, bool skipped);
    // With CABAC: the MBAFF pair's mb_field_decoding_flag before its first macroblock that is coded.
    void CabacPairFlag(CabacEncoder& cabac, int mbAddress);

    const Sps& m_sps;
    const Pps& m_pps;
    SliceHeader m_header;
    BitWriter m_bits;
    int m_skipRun = 0;
    std::map<int, bool> m_skipped; // the macroblocks of the slice so far, each skipped or not
    bool m_mbaff = false;
    bool m_pairField = false;
    int m_macroblocks = 0; // written or skipped so far

    // CABAC: the engine and the contexts of the syntax elements written: mb_type of I slices (ctxIdx 3 to 5), of
    // P slices (prefix 14, suffix 17), mb_skip_flag of P slices (11 to 13) and mb_field_decoding_flag (70 to 72).
    std::optional<CabacEncoder> m_cabac;
    std::array<h264::ContextState, 3> m_mbTypeI{};
    std::array<h264::ContextState, 1> m_mbTypePPrefix{};
    std::array<h264::ContextState, 1> m_mbTypePSuffix{};
    std::array<h264::ContextState, 3> m_skipP{};
    std::array<h264::ContextState, 3> m_fieldFlag{};
    std::map<int, bool> m_pairKinds; // the MBAFF pairs whose kind is settled: field or not
    int m_cabacMacroblocks = 0;
};

} // namespace vorn::test::h264w
