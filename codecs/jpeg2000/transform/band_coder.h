// Quantises the lines of a subband (ISO/IEC 15444-1 annex E), gathers them into a row of code-blocks, and has each
// full row coded.
#pragma once

#include "codecs/jpeg2000/block/block_coder.h"
#include "codecs/jpeg2000/codestream/tile.h"
#include "codecs/jpeg2000/transform/line_buffer.h"

namespace vorn::j2k {

// What the stages of an encoder share, from tile to tile.
struct J2KWorkspace {
    J2KLineArena arena;
    J2KBlockCoder blockCoder;
    std::vector<std::uint32_t> turnedBlock; // where the caller's frame is not that of the stream
};

// Lines, regions and block indices are in the caller's frame.
class J2KBandCoder {
public:
    // A sample of the lines is `scale` times the subband's true sample.
    J2KBandCoder(const J2KSubband& subband, J2KWorkspace& workspace, float scale);

    // Gathers the line into the row of code-blocks, and codes the row once it is full.
    friend void J2KBlockCoder_PushLine(J2KBandCoder& coder, const J2KLineBuf& line);
    friend void J2KBlockCoder_EncodeRow(J2KBandCoder& coder);

private:
    J2KRect BlockRegion(J2KPoint index) const;
    void CountAsShifted();
    J2KSampleWords Turned(J2KSampleWords block, J2KPoint streamSize);

    const J2KSubband& m_subband;
    J2KWorkspace& m_workspace;
    J2KOrientation m_orientation;
    J2KBlockCoding m_coding;
    float m_multiplier;       // from an irreversible sample to a magnitude
    int m_shiftedPlanes;      // the planes with the region-of-interest shift
    std::uint32_t m_keptBits; // of a magnitude

    J2KRect m_blocksLeft;
    std::ptrdiff_t m_stride;
    J2KLineBuf m_rows;
    Coord m_rowsGathered = 0;
};

void J2KBlockCoder_PushLine(J2KBandCoder& coder, const J2KLineBuf& line);
void J2KBlockCoder_EncodeRow(J2KBandCoder& coder);

} // namespace vorn::j2k
