/*
 * Predicts 4x4, 16x16 and chroma blocks from the reconstructed samples beside them. A predict
 * function first copies the usable neighbours into a Border, which fills the gaps, then switches
 * on the mode, checks the neighbours that the mode needs and writes the block through Fill. A mode
 * that cannot be served returns false before pred is touched. The refuse functions are for that
 * case: they report the cause and end in Refuse().
 */
#include "codecs/h264/kernels/intra.h"

#include "codecs/h264/support/error.h"
#include "trace/trace.h"

#include <algorithm>
#include <iterator>

namespace vorn::h264 {
namespace {

constexpr int kMidGrey = 128;

std::int16_t Clip1(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, 0, 255));
}

// The samples around an N x N block: p[x, -1] for x = -1 .. 2N - 1 and p[-1, y] for y = 0 .. N - 1, as the standard
// names them; p[-1, -1] serves both sides.
template <int kSize>
class Border {
public:
    // Reads the plane only where a flag allows it. Missing sides hold mid-grey, which keeps TopSum
    // and LeftSum defined when DC prediction calls them before availability is looked at.
    Border(const std::uint8_t* block, std::ptrdiff_t pitch, bool left, bool top, bool topRight, bool topLeft)
    {
        std::fill(std::begin(m_top), std::end(m_top), kMidGrey);
        std::fill(std::begin(m_left), std::end(m_left), kMidGrey);
        m_corner = topLeft ? block[-pitch - 1] : kMidGrey;
        if (top)
            for (int x = 0; x < kSize; ++x)
                m_top[x] = block[x - pitch];
        // Must follow the loop above: without samples above right, the last top sample is
        // repeated, so m_top[kSize - 1] has to be final by now.
        for (int x = kSize; x < 2 * kSize; ++x)
            m_top[x] = top && topRight ? block[x - pitch] : m_top[kSize - 1];
        if (left)
            for (int y = 0; y < kSize; ++y)
                m_left[y] = block[y * pitch - 1];
    }

    int operator()(int x, int y) const { return y < 0 ? (x < 0 ? m_corner : m_top[x]) : x < 0 ? m_left[y] : 0; }

    int TopSum(int from, int count) const
    {
        int sum = 0;
        for (int x = from; x < from + count; ++x)
            sum += m_top[x];
        return sum;
    }
    int LeftSum(int from, int count) const
    {
        int sum = 0;
        for (int y = from; y < from + count; ++y)
            sum += m_left[y];
        return sum;
    }

private:
    int m_corner;
    int m_top[2 * kSize];
    int m_left[kSize];
};

// Calls rule(x, y) for each sample, row by row. The result is narrowed without clipping, so the
// rule must keep it in range; averages of bytes do, and Plane clips its own.
template <class Rule>
void Fill(int size, std::int16_t* pred, std::ptrdiff_t predStride, const Rule& rule)
{
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pred[y * predStride + x] = static_cast<std::int16_t>(rule(x, y));
}

int Average2(int a, int b)
{
    return (a + b + 1) >> 1;
}

int Average3(int a, int b, int c)
{
    return (a + 2 * b + c + 2) >> 2;
}

// The 4x4 directional modes (8.3.1.2.4 to 8.3.1.2.9) at sample (x, y).
int DiagonalDownLeft(const Border<4>& p, int x, int y)
{
    // The pattern would need p(8, -1) here, but the border ends at 7, so p(7, -1) counts three
    // times.
    if (x == 3 && y == 3)
        return (p(6, -1) + 3 * p(7, -1) + 2) >> 2;
    return Average3(p(x + y, -1), p(x + y + 1, -1), p(x + y + 2, -1));
}

int DiagonalDownRight(const Border<4>& p, int x, int y)
{
    // x - y picks the place along the edge: positive values read the top row, negative ones the
    // left column. At distance 1 the first index is -1, which is the corner, so both sides join
    // there.
    if (x > y)
        return Average3(p(x - y - 2, -1), p(x - y - 1, -1), p(x - y, -1));
    if (x < y)
        return Average3(p(-1, y - x - 2), p(-1, y - x - 1), p(-1, y - x));
    return Average3(p(0, -1), p(-1, -1), p(-1, 0));
}

int VerticalRight(const Border<4>& p, int x, int y)
{
    // z picks the case and t the top sample. Even rows average two samples and odd rows three; z =
    // -1, at (0, 1) and (1, 3), bends around the corner. What remains is (0, 2) and (0, 3), taken
    // from the left column, where y = 2 ends at the corner p(-1, -1).
    const int z = 2 * x - y;
    const int t = x - (y >> 1);
    if (z >= 0 && z % 2 == 0)
        return Average2(p(t - 1, -1), p(t, -1));
    if (z >= 0)
        return Average3(p(t - 2, -1), p(t - 1, -1), p(t, -1));
    if (z == -1)
        return Average3(p(-1, 0), p(-1, -1), p(0, -1));
    return Average3(p(-1, y - 1), p(-1, y - 2), p(-1, y - 3));
}

int HorizontalDown(const Border<4>& p, int x, int y)
{
    // VerticalRight mirrored about the diagonal: x and y change places, and so do the row above
    // and the left column.
    const int z = 2 * y - x;
    const int t = y - (x >> 1);
    if (z >= 0 && z % 2 == 0)
        return Average2(p(-1, t - 1), p(-1, t));
    if (z >= 0)
        return Average3(p(-1, t - 2), p(-1, t - 1), p(-1, t));
    if (z == -1)
        return Average3(p(-1, 0), p(-1, -1), p(0, -1));
    return Average3(p(x - 1, -1), p(x - 2, -1), p(x - 3, -1));
}

int VerticalLeft(const Border<4>& p, int x, int y)
{
    // t reaches 4 at most, so the furthest read is p(6, -1), in the part above right that Border
    // fills in when it is missing. That is why the mode needs only the top.
    const int t = x + (y >> 1);
    if (y % 2 == 0)
        return Average2(p(t, -1), p(t + 1, -1));
    return Average3(p(t, -1), p(t + 1, -1), p(t + 2, -1));
}

int HorizontalUp(const Border<4>& p, int x, int y)
{
    const int z = x + 2 * y;
    const int t = y + (x >> 1);
    // The left column ends at p(-1, 3): z > 5 repeats that sample, and z = 5 gives it three
    // quarters of the weight. For smaller z no index goes beyond 3.
    if (z > 5)
        return p(-1, 3);
    if (z == 5)
        return (p(-1, 2) + 3 * p(-1, 3) + 2) >> 2;
    if (z % 2 == 0)
        return Average2(p(-1, t), p(-1, t + 1));
    return Average3(p(-1, t), p(-1, t + 1), p(-1, t + 2));
}

// The mean of the available sides of a block, or mid-grey (8.3.1.2.3, 8.3.3.3, 8.3.4.1 to 8.3.4.3).
int DcValue(bool useTop, int topSum, bool useLeft, int leftSum, int sideLog2)
{
    // sideLog2 is the log2 of the number of samples summed per side, and two sides need one more
    // bit: sums of 400 and 200 over 4 samples each give (600 + 4) >> 3 = 75.
    if (useTop && useLeft)
        return (topSum + leftSum + (1 << sideLog2)) >> (sideLog2 + 1);
    if (useTop)
        return (topSum + (1 << (sideLog2 - 1))) >> sideLog2;
    if (useLeft)
        return (leftSum + (1 << (sideLog2 - 1))) >> sideLog2;
    return kMidGrey;
}

// The plane prediction of an N x N block (8.3.3.4, 8.3.4.4): `gain` and `shift` give b and c from H and V.
template <int kSize>
void Plane(const Border<kSize>& p, int gain, int shift, std::int16_t* pred, std::ptrdiff_t predStride)
{
    constexpr int kHalf = kSize / 2;
    int h = 0;
    int v = 0;
    for (int i = 0; i < kHalf; ++i) {
        // Weighted differences of samples mirrored about the centre. The last step reads index -1
        // on both sides, which is the corner; hence the plane modes need the top-left neighbour.
        h += (i + 1) * (p(kHalf + i, -1) - p(kHalf - 2 - i, -1));
        v += (i + 1) * (p(-1, kHalf + i) - p(-1, kHalf - 2 - i));
    }
    const int a = 16 * (p(-1, kSize - 1) + p(kSize - 1, -1));
    // b and c are slopes in 1/32 of a level per sample. A top row rising by 1 per sample, corner
    // included, gives h = 408 for 16x16, and (5 * 408 + 32) >> 6 = 32; for 8x8, h = 60 with gain
    // 34 also gives 32.
    const int b = (gain * h + (1 << (shift - 1))) >> shift;
    const int c = (gain * v + (1 << (shift - 1))) >> shift;
    // The slopes are extended from the middle to the block's edges, where values can leave 0..255,
    // so this rule has to clip.
    Fill(kSize, pred, predStride,
         [&](int x, int y) { return Clip1((a + b * (x - (kHalf - 1)) + c * (y - (kHalf - 1)) + 16) >> 5); });
}

} // namespace

bool predict_intra_4x4(int mode, const std::uint8_t* block, std::ptrdiff_t pitch, const Intra4x4Neighbours& available,
                       std::int16_t* pred, std::ptrdiff_t predStride)
{
    const Border<4> p(block, pitch, available.left, available.top, available.topRight, available.topLeft);
    // topRight is left out because the three modes that test this read no further than p(3, -1).
    const bool all = available.left && available.top && available.topLeft;
    auto fill = [&](auto rule) { Fill(4, pred, predStride, [&](int x, int y) { return rule(p, x, y); }); };
    switch (mode) {
    case kIntra4x4Vertical:
        if (!available.top)
            return false;
        fill([](const Border<4>& b, int x, int) { return b(x, -1); });
        return true;
    case kIntra4x4Horizontal:
        if (!available.left)
            return false;
        fill([](const Border<4>& b, int, int y) { return b(-1, y); });
        return true;
    case kIntra4x4Dc: {
        const int dc = DcValue(available.top, p.TopSum(0, 4), available.left, p.LeftSum(0, 4), 2);
        fill([dc](const Border<4>&, int, int) { return dc; });
        return true;
    }
    case kIntra4x4DiagonalDownLeft:
        if (!available.top)
            return false;
        fill(DiagonalDownLeft);
        return true;
    case kIntra4x4DiagonalDownRight:
        if (!all)
            return false;
        fill(DiagonalDownRight);
        return true;
    case kIntra4x4VerticalRight:
        if (!all)
            return false;
        fill(VerticalRight);
        return true;
    case kIntra4x4HorizontalDown:
        if (!all)
            return false;
        fill(HorizontalDown);
        return true;
    case kIntra4x4VerticalLeft:
        if (!available.top)
            return false;
        fill(VerticalLeft);
        return true;
    case kIntra4x4HorizontalUp:
        if (!available.left)
            return false;
        fill(HorizontalUp);
        return true;
    }
    return false;
}

bool predict_intra_16x16(int mode, const std::uint8_t* block, std::ptrdiff_t pitch,
                         const Intra16x16Neighbours& available, std::int16_t* pred, std::ptrdiff_t predStride)
{
    // No 16x16 mode reads above right, so it is passed as missing.
    const Border<16> p(block, pitch, available.left, available.top, false, available.topLeft);
    switch (mode) {
    case VERT_PRED_16:
        if (!available.top)
            return false;
        Fill(16, pred, predStride, [&](int x, int) { return p(x, -1); });
        return true;
    case HOR_PRED_16:
        if (!available.left)
            return false;
        Fill(16, pred, predStride, [&](int, int y) { return p(-1, y); });
        return true;
    case DC_PRED_16: {
        const int dc = DcValue(available.top, p.TopSum(0, 16), available.left, p.LeftSum(0, 16), 4);
        Fill(16, pred, predStride, [dc](int, int) { return dc; });
        return true;
    }
    case PLANE_16:
        if (!available.top || !available.left || !available.topLeft)
            return false;
        Plane(p, 5, 6, pred, predStride);
        return true;
    }
    return false;
}

bool predict_intra_chroma(int mode, const std::uint8_t* block, std::ptrdiff_t pitch,
                          const IntraChromaNeighbours& available, std::int16_t* pred, std::ptrdiff_t predStride)
{
    const bool left = available.leftUpper && available.leftLower;
    // Border has one flag for the left side, so either usable half brings in all eight rows. DC
    // then tests each half by itself, while horizontal and plane need both.
    const Border<8> p(block, pitch, available.leftUpper || available.leftLower, available.top, false,
                      available.topLeft);
    switch (mode) {
    case DC_PRED_8:
        for (int yO = 0; yO < 8; yO += 4) {
            const bool leftHere = yO == 0 ? available.leftUpper : available.leftLower;
            for (int xO = 0; xO < 8; xO += 4) {
                // The two diagonal blocks average whichever sides they have. The upper right one
                // takes the top alone and falls back to the left; the lower left one does the
                // reverse.
                const int top = p.TopSum(xO, 4);
                const int side = p.LeftSum(yO, 4);
                // The blocks off the diagonal prefer the side that they touch.
                const int dc = xO == yO ? DcValue(available.top, top, leftHere, side, 2)
                               : xO > 0 ? DcValue(available.top, top, !available.top && leftHere, side, 2)
                                        : DcValue(!leftHere && available.top, top, leftHere, side, 2);
                Fill(4, pred + yO * predStride + xO, predStride, [dc](int, int) { return dc; });
            }
        }
        return true;
    case HOR_PRED_8:
        if (!left)
            return false;
        Fill(8, pred, predStride, [&](int, int y) { return p(-1, y); });
        return true;
    case VERT_PRED_8:
        if (!available.top)
            return false;
        Fill(8, pred, predStride, [&](int x, int) { return p(x, -1); });
        return true;
    case PLANE_8:
        if (!available.top || !left || !available.topLeft)
            return false;
        Plane(p, 34, 6, pred, predStride);
        return true;
    }
    return false;
}

const char* intra_4x4_refusal_warning(int mode)
{
    // Indexed by mode in Intra4x4Mode order, with a null entry for DC, so the order of both must
    // stay the same.
    static const char* const kWarnings[] = {
        "warning: Intra_4x4_Vertical prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Horizontal prediction mode not allowed at mb %d\n",
        nullptr,
        "warning: Intra_4x4_Diagonal_Down_Left prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Diagonal_Down_Right prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Vertical_Right prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Horizontal_Down prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Vertical_Left prediction mode not allowed at mb %d\n",
        "warning: Intra_4x4_Horizontal_Up prediction mode not allowed at mb %d\n",
    };
    return mode >= 0 && mode < static_cast<int>(std::size(kWarnings)) ? kWarnings[mode] : nullptr;
}

void refuse_intra_4x4(int mode, int mb_nr)
{
    // The table's text is itself the format string, and its one %d takes the macroblock number. DC
    // and unknown modes have no text and trace the mode instead.
    if (const char* warning = intra_4x4_refusal_warning(mode))
        TraceFormat(warning, mb_nr);
    else
        TraceFormat("Error: illegal intra_4x4 prediction mode: %d\n", mode);
    Refuse();
}

void refuse_intra_16x16(int mode)
{
    static const char* const kInvalid[] = {
        "invalid 16x16 intra pred Mode VERT_PRED_16",
        "invalid 16x16 intra pred Mode HOR_PRED_16",
        nullptr, // DC needs no neighbour
        "invalid 16x16 intra pred Mode PLANE_16",
    };
    constexpr int kIntraModeError = 500;
    // DC and out-of-range modes have no text and are only traced. Both branches go on to Refuse(),
    // as the function is declared noreturn and must not fall off its end.
    if (mode >= 0 && mode < static_cast<int>(std::size(kInvalid)) && kInvalid[mode])
        error(kIntraModeError, "%s", kInvalid[mode]);
    else
        TraceFormat("illegal 16x16 intra prediction mode input: %d\n", mode);
    Refuse();
}

} // namespace vorn::h264
