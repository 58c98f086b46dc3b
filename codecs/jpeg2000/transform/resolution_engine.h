// The two-dimensional wavelet analysis (ISO/IEC 15444-1 F.4), line by line. An engine splits one resolution into its
// three subbands and the resolution below, and holds only the few rows that its lifting steps still need.
#pragma once

#include "codecs/jpeg2000/transform/band_coder.h"

namespace vorn::j2k {

// A row of a resolution, split into its samples at even and at odd columns.
struct J2KLinePair {
    J2KLineBuf low;
    J2KLineBuf high;
};

// Works in the caller's frame.
class J2KResEngine {
public:
    // Builds the engines of the lower resolutions too, and requests all their lines. A sample of the lines that are
    // going to be pushed is `scale` times the resolution's true sample.
    J2KResEngine(const J2KResolution& resolution, J2KWorkspace& workspace, float scale = 1);

    // Takes one line of the resolution: a row of the tile-component, or the low half of a low row above.
    friend void J2KResEngine_PushLine(J2KResEngine& engine, const J2KLineBuf& line);

    template <typename Sample>
    friend void J2KResEngine_LiftVertical(J2KResEngine& engine, Coord evenRow);
    template <typename Sample>
    friend void J2KResEngine_EmitRow(J2KResEngine& engine, Coord y);

private:
    bool HasRow(Coord y) const { return y >= m_region.start.y && y < m_region.End().y; }
    const J2KLinePair& Row(Coord y) const { return m_rows[(y - m_region.start.y) % m_rows.size()]; }

    template <typename Sample>
    void Analyse(const J2KLineBuf& line);
    template <typename Sample>
    void LiftHorizontal(const J2KLinePair& row) const;

    std::span<const J2KLiftingStep> m_steps;
    bool m_reversible;
    bool m_rowsFirst;
    int m_extraShift = 0; // halvings of the samples on their way in; irreversible only
    J2KRect m_region;
    Coord m_nextRow;
    std::vector<J2KLinePair> m_rows; // a ring

    std::unique_ptr<J2KResEngine> m_lower;
    std::vector<J2KBandCoder> m_bands; // HL, LH and HH; in the lowest resolution, LL alone
};

void J2KResEngine_PushLine(J2KResEngine& engine, const J2KLineBuf& line);

} // namespace vorn::j2k
