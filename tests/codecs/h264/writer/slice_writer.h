// Writes one slice: its header, then macroblocks one at a time in the slice's order (7.3.4, 7.3.5).
// Each macroblock carries no residual, so that its samples are its prediction: I_PCM gives exact samples,
// the inter types give motion-compensated copies. With CABAC only two kinds of slice are written: I slices of
// I_PCM macroblocks and P slices of P_Skip macroblocks.
//
// An MBAFF frame is written pair by pair: Pair() before each pair's top macroblock says whether the pair is coded
// as two field macroblocks or two frame ones, and the slice writes mb_field_decoding_flag where 7.3.4 has it. A pair
// whose macroblocks are both skipped takes the flag that 7.4.4 infers, whatever Pair() said.
#pragma once

#include "tests/codecs/h264/writer/cabac_encoder.h"
#include "tests/codecs/h264/writer/picture.h"
#include "tests/codecs/h264/writer/syntax.h"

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
    // With CABAC: the MBAFF pair's mb_field_decoding_flag before its top macroblock, and the ctxIdxInc of mb_type
    // bin 0 of the macroblock from its neighbours A and B (9.3.3.1.1.3), all of them I_PCM.
    void CabacPairFlag(CabacEncoder& cabac, int mbAddress);
    int CabacMbTypeIncrement(int mbAddress) const;

    const Sps& m_sps;
    const Pps& m_pps;
    SliceHeader m_header;
    BitWriter m_bits;
    int m_skipRun = 0;
    std::vector<int> m_addresses; // of the pcm macroblocks so far, for their neighbours
    bool m_mbaff = false;
    bool m_pairField = false;
    int m_macroblocks = 0; // written or skipped so far

    // CABAC: the engine and the contexts of the two syntax elements written, mb_type of I slices (ctxIdx 3 to 5)
    // and mb_skip_flag of P slices (ctxIdx 11 to 13).
    std::optional<CabacEncoder> m_cabac;
    std::array<h264::ContextState, 3> m_mbTypeI{};
    std::array<h264::ContextState, 3> m_skipP{};
    std::array<h264::ContextState, 3> m_fieldFlag{}; // mb_field_decoding_flag, ctxIdx 70 to 72
    std::vector<int> m_fieldPairs;                   // of the pairs so far, those of field macroblocks
    int m_cabacMacroblocks = 0;
};

} // namespace vorn::test::h264w
