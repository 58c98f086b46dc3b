/*
 * Turns a stream description into NAL units by drawing a macroblock kind, references and vectors
 * from a generator seeded for each picture. WriteStream writes the parameter sets, then walks
 * pictures, slices and macroblocks, letting the chooser call the slice writer for each one.
 * SourceOf derives its samples from the same picture seed, so a caller can rebuild what the I_PCM
 * macroblocks carry. The order of the random draws is part of the result: adding or moving one
 * changes the macroblocks after it.
 */
#include "tests/codecs/h264/writer/sequence.h"

#include <random>

namespace vorn::test::h264w {
namespace {

class MacroblockChooser {
public:
    MacroblockChooser(std::uint32_t seed, const SliceHeader& header, const Pps& pps, int vectorReach)
        : m_random(seed),
          m_header(header),
          m_l0(header.ActiveL0(pps)),
          m_l1(header.ActiveL1(pps)),
          m_reach(vectorReach),
          m_cabac(pps.cabac)
    {}

    void Write(SliceWriter& slice, const Picture& source, int mbAddress)
    {
        if (m_header.type == SliceType::I)
            return void(slice.Pcm(source, mbAddress));
        if (m_cabac) // what CABAC P slices hold
            return Below(4) == 0 ? void(slice.Pcm(source, mbAddress)) : void(slice.Skip());
        const bool b = m_header.type == SliceType::B;
        const int choice = Below(8);
        if (choice == 0)
            return void(slice.Pcm(source, mbAddress));
        if (choice == 1)
            return void(slice.Skip());
        // In a P slice this choice falls through to a predicted macroblock.
        if (choice == 2 && b)
            return void(slice.Direct());
        Inter inter;
        if (b) {
            const int lists = Below(3); // L0, L1 or both
            inter.l0 = lists != 1;
            inter.l1 = lists != 0;
        }
        // Both lists are drawn even when one is unused, so the number of draws does not depend on
        // the lists chosen. With 2 active frames, a field macroblock draws from 0 to 3.
        inter.refL0 = Below(m_field ? 2 * m_l0 : m_l0);
        inter.refL1 = Below(m_field ? 2 * m_l1 : m_l1);
        inter.mvdL0 = Difference();
        inter.mvdL1 = Difference();
        slice.Predicted(inter);
    }

    // The kind of the next pair of an MBAFF frame: its field macroblocks refer to fields, two to each frame.
    bool FieldPair()
    {
        m_field = Below(2) != 0;
        return m_field;
    }

private:
    int Below(int count) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(count)); }

    // Mostly a few samples in quarter-sample units; one in eight far beyond the picture, where every sample read
    // is the nearest edge sample (8.4.2.2).
    Vector Difference()
    {
        // A reach of 3 gives Below(7) - 3, which is -3 to 3.
        if (m_reach > 0)
            return {Below(2 * m_reach + 1) - m_reach, Below(2 * m_reach + 1) - m_reach};
        if (Below(8) != 0)
            return {Below(33) - 16, Below(17) - 8};
        const int sign = Below(2) ? 1 : -1;
        // Components of opposite sign, 400 to 799 and 300 to 599 quarter samples: at least 100
        // samples across and 75 down or up.
        return {sign * (400 + Below(400)), -sign * (300 + Below(300))};
    }

    std::minstd_rand m_random;
    const SliceHeader& m_header;
    int m_l0;
    int m_l1;
    int m_reach;
    bool m_cabac;
    bool m_field = false;
};

std::uint32_t PictureSeed(std::size_t picture, std::uint32_t seed)
{
    return seed * 7919u + static_cast<std::uint32_t>(picture) + 1;
}

} // namespace

Picture SourceOf(const StreamSpec& spec, std::size_t picture, std::uint32_t seed)
{
    const int height = spec.pictures[picture].header.field ? spec.sps.Height() / 2 : spec.sps.Height();
    return Picture::Pattern(spec.sps.Width(), height, PictureSeed(picture, seed));
}

std::vector<Bytes> WriteStream(const StreamSpec& spec, std::uint32_t seed)
{
    std::vector<Bytes> units{WriteSps(spec.sps)};
    for (const Pps& pps : spec.pps)
        units.push_back(WritePps(pps));
    for (std::size_t index = 0; index < spec.pictures.size(); ++index) {
        const PictureSpec& picture = spec.pictures[index];
        const Pps& pps = spec.pps[static_cast<std::size_t>(picture.pps)];
        const Picture source = SourceOf(spec, index, seed);
        // Slices start at a macroblock, or at a pair of them in an MBAFF frame.
        const int perUnit = spec.sps.PairsIn(picture.header.field) ? 2 : 1;
        // Counts the units of the whole picture, not of one slice: 4 macroblocks by 64 lines in
        // pairs make 8.
        const int sliceUnits = spec.sps.widthMbs * source.height / 16 / perUnit;
        // One chooser serves all slices of the picture, so its draws run on from one slice to the
        // next.
        MacroblockChooser chooser(PictureSeed(index, seed), picture.header, pps, picture.vectorReach);
        for (int slice = 0; slice < picture.slices; ++slice) {
            SliceHeader header = picture.header;
            // Rounding down spreads the units without gap or overlap, since each slice ends where
            // the next begins: 8 units in 3 slices start at 0, 2 and 5.
            header.firstMb = sliceUnits * slice / picture.slices;
            header.qpDelta += slice * picture.sliceQpStep;
            SliceWriter writer(spec.sps, pps, header);
            for (int unit = header.firstMb; unit < sliceUnits * (slice + 1) / picture.slices; ++unit) {
                // The pair's kind must be set before its top macroblock, as the writer throws at a
                // bottom one.
                if (perUnit == 2)
                    writer.Pair(chooser.FieldPair());
                for (int mb = perUnit * unit; mb < perUnit * (unit + 1); ++mb)
                    chooser.Write(writer, source, mb);
            }
            units.push_back(writer.Unit());
        }
    }
    return units;
}

} // namespace vorn::test::h264w
