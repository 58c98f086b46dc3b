// Writes one slice: its header, then macroblocks one at a time in the slice's order (7.3.4, 7.3.5), CAVLC only.
// Each macroblock carries no residual, so that its samples are its prediction: I_PCM gives exact samples,
// the inter types give motion-compensated copies.
#pragma once

#include "tests/codecs/h264/writer/picture.h"
#include "tests/codecs/h264/writer/syntax.h"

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

    // The macroblock's samples from a picture of the slice's own size (a field for a field slice).
    SliceWriter& Pcm(const Picture& source, int mbAddress);
    SliceWriter& Skip();                        // P_Skip or B_Skip
    SliceWriter& Direct();                      // B_Direct_16x16
    SliceWriter& Predicted(const Inter& inter); // P_L0_16x16, B_L0_16x16, B_L1_16x16 or B_Bi_16x16

    Bytes Unit() const;

private:
    void Type(int pType, int bType);
    void ReferenceIndex(int index, int active);
    void FlushSkips();

    const Sps& m_sps;
    const Pps& m_pps;
    SliceHeader m_header;
    BitWriter m_bits;
    int m_skipRun = 0;
};

} // namespace vorn::test::h264w
