// Neighbours in MBAFF frames (H.264, 6.4.10 and 6.4.12.2): macroblocks come in pairs, and a position next to a
// macroblock lies in the left, upper or diagonal pair, in the macroblock and line that table 6-4 gives by the field
// state of both pairs.
#include "codecs/h264/macroblock/mb_decoder.h"

namespace vorn::h264 {

namespace {

enum PairSide : int {
    kLeftPair = 0,
    kAbovePair = 1,
    kAboveRightPair = 2,
    kAboveLeftPair = 3,
};

int AvailablePair(const MbDecoder& m, bool exists, int pairAddress)
{
    if (!exists)
        return -1;
    const int top = 2 * pairAddress;
    return m.decoder.mb_data[top].slice_nr == m.slice.num_dec_slices ? top : -1;
}

} // namespace

void start_pair(MbDecoder& m, int address)
{
    const int width = m.decoder.geometry.PicWidthInMbs;
    const int pairAddress = address / 2;
    const int column = pairAddress % width;
    const bool above = pairAddress >= width;
    m.top = address % 2 == 0;
    m.mb_x = column;
    m.pair = {AvailablePair(m, column > 0, pairAddress - 1), AvailablePair(m, above, pairAddress - width),
              AvailablePair(m, above && column < width - 1, pairAddress - width + 1),
              AvailablePair(m, above && column > 0, pairAddress - width - 1)};
    if (m.top) {
        // 7.4.4: a pair whose flag is not coded takes that of the pair to the left, else of the pair above.
        const int from = m.pair[kLeftPair] >= 0 ? m.pair[kLeftPair] : m.pair[kAbovePair];
        m.pair_field = from >= 0 && m.decoder.mb_data[from].mb_field;
    }
    set_field_decoding(m, m.pair_field);
}

void set_field_decoding(MbDecoder& m, bool field)
{
    const int width = m.decoder.geometry.PicWidthInMbs;
    const int pairRow = m.address / 2 / width;
    const int bottom = m.top ? 0 : 1;
    m.pair_field = field;
    m.field = field;
    m.mb->mb_field = field;
    m.picture.mb_field[m.address] = field; // for the direct prediction of later pictures
    m.mb_y = 2 * pairRow + bottom;
    m.lineStep = field ? 2 : 1;
    m.pix_y = field ? 32 * pairRow + bottom : 16 * m.mb_y;
    m.pix_c_y = field ? 16 * pairRow + bottom : 8 * m.mb_y;
    m.refY = field ? pairRow : m.mb_y;
    auto take = [&](int xN, int yN, Macroblock*& mb, int& address) {
        const NeighbourPosition n = get_neighbour_mbaff(m, xN, yN, false);
        mb = n.mb;
        address = n.mb_addr;
    };
    take(-1, 0, m.left_mb, m.mb_addr_a);
    take(0, -1, m.up_mb, m.mb_addr_b);
    take(kMbSize, -1, m.mbC, m.mb_addr_c);
    take(-1, -1, m.mbD, m.mb_addr_d);
}

// Table 6-4. maxW and maxH are the component's macroblock size; yM is counted within the macroblock found.
NeighbourPosition get_neighbour_mbaff(const MbDecoder& m, int xN, int yN, bool chroma)
{
    const int size = chroma ? kMbSize / 2 : kMbSize;
    const bool frame = !m.field;
    const bool top = m.top;
    auto isFrame = [&](int pairTop) { return !m.decoder.mb_data[pairTop].mb_field; };
    int address = -1;
    int yM = yN;
    // A pair above: a top field macroblock reaches the top field of a field pair, or two frame lines up in a frame
    // pair; every other macroblock the last line of the pair's lower macroblock.
    auto above = [&](int pairTop) {
        if (pairTop < 0)
            return;
        const bool topField = !frame && top;
        address = topField && !isFrame(pairTop) ? pairTop : pairTop + 1;
        yM = topField && isFrame(pairTop) ? 2 * yN : yN;
    };
    if (xN >= 0 && xN < size && yN >= 0 && yN < size) {
        address = m.address;
    } else if (xN < 0 && yN < 0) {
        if (frame && !top) {
            // The pair to the left, at the line beside the top macroblock's last one.
            const int x = m.pair[kLeftPair];
            if (x >= 0) {
                address = isFrame(x) ? x : x + 1;
                yM = isFrame(x) ? yN : (yN + size) >> 1;
            }
        } else {
            above(m.pair[kAboveLeftPair]);
        }
    } else if (xN < 0) {
        const int x = m.pair[kLeftPair];
        if (yN < size && x >= 0) {
            const bool xFrame = isFrame(x);
            if (frame == xFrame) {
                // Pairs of one kind meet macroblock for macroblock.
                address = top ? x : x + 1;
            } else if (frame) {
                // Frame lines beside a field pair alternate between its two macroblocks.
                address = x + yN % 2;
                yM = top ? yN >> 1 : (yN + size) >> 1;
            } else {
                const int line = 2 * yN + (top ? 0 : 1);
                address = line < size ? x : x + 1;
                yM = line % size;
            }
        }
    } else if (xN < size && yN < 0) {
        if (frame && !top)
            address = m.address - 1;
        else
            above(m.pair[kAbovePair]);
    } else if (yN < 0 && !(frame && !top)) {
        // Above right of a bottom frame macroblock lies a pair not yet decoded.
        above(m.pair[kAboveRightPair]);
    }
    NeighbourPosition n;
    if (address >= 0) {
        n.mb = &m.decoder.mb_data[address];
        n.mb_addr = address;
    }
    n.x = (xN + size) & (size - 1);
    n.y = (yM + size) & (size - 1);
    return n;
}

} // namespace vorn::h264
