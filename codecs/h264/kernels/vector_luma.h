// The 6-tap luma interpolation over vectors of 16-bit lanes, one lane per output sample of a row. `Lanes` is a small
// set of operations on one register kind (see the vector kernel files); it decides how many samples a row takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::h264 {

// Two 16-bit factors in one 32-bit word, the first in the low half: what a multiply-add takes for a pair of lanes.
constexpr int FactorPair(int low, int high)
{
    return static_cast<int>((static_cast<unsigned>(low) & 0xFFFFu) | static_cast<unsigned>(high) << 16);
}

template <class Lanes>
class VectorLuma {
public:
    using R = typename Lanes::Register;

    VectorLuma(const std::uint8_t* ref, std::ptrdiff_t pitch) : m_ref(ref), m_pitch(pitch) {}

    // Whether the fraction needs j, the centre half sample.
    static bool NeedsCentre(int dx, int dy) { return (dx == 2 && dy != 0) || (dy == 2 && dx % 2 == 1); }

    // Row y of the block, its samples from column x on, at fraction (dx, dy). `taps` holds the unclipped row sums of
    // rows y - 2 to y + 3 where the fraction needs j.
    R Sample(int x, int y, int dx, int dy, const R* taps) const
    {
        if (dy == 0) {
            if (dx == 0)
                return Full(x, y);
            const R b = Half(RowTap(x, y));
            return dx == 2 ? b : Lanes::Average(b, Full(x + dx / 2, y));
        }
        if (dx == 0) {
            const R h = Half(ColumnTap(x, y));
            return dy == 2 ? h : Lanes::Average(h, Full(x, y + dy / 2));
        }
        if (dx == 2) {
            const R j = Centre(taps);
            return dy == 2 ? j : Lanes::Average(j, Half(taps[2 + dy / 2]));
        }
        if (dy == 2)
            return Lanes::Average(Centre(taps), Half(ColumnTap(x + dx / 2, y)));
        return Lanes::Average(Half(RowTap(x, y + dy / 2)), Half(ColumnTap(x + dx / 2, y)));
    }

    R RowTap(int x, int y) const
    {
        const std::uint8_t* p = m_ref + y * m_pitch + x;
        return Tap(Lanes::Load(p - 2), Lanes::Load(p - 1), Lanes::Load(p), Lanes::Load(p + 1), Lanes::Load(p + 2),
                   Lanes::Load(p + 3));
    }

private:
    R Full(int x, int y) const { return Lanes::Load(m_ref + y * m_pitch + x); }

    // ((c + d) * 4 - b - e) * 5 + a + f is the filter 1, -5, 20, 20, -5, 1; it fits 16 bits for 8-bit samples.
    static R Tap(R a, R b, R c, R d, R e, R f)
    {
        const R inner = Lanes::Sub(Lanes::Sub(Lanes::ShiftLeft(Lanes::Add(c, d), 2), b), e);
        return Lanes::Add(Lanes::Add(inner, Lanes::ShiftLeft(inner, 2)), Lanes::Add(a, f));
    }

    R ColumnTap(int x, int y) const
    {
        const std::uint8_t* p = m_ref + y * m_pitch + x;
        return Tap(Lanes::Load(p - 2 * m_pitch), Lanes::Load(p - m_pitch), Lanes::Load(p), Lanes::Load(p + m_pitch),
                   Lanes::Load(p + 2 * m_pitch), Lanes::Load(p + 3 * m_pitch));
    }

    static R Half(R tap) { return Lanes::Clip255(Lanes::ShiftRight(Lanes::Add(tap, Lanes::All(16)), 5)); }

    // j: the column filter over six unclipped row sums, in 32 bits.
    static R Centre(const R* taps)
    {
        return Lanes::Clip255(Lanes::SixTapWide(taps[0], taps[1], taps[2], taps[3], taps[4], taps[5]));
    }

    const std::uint8_t* m_ref;
    std::ptrdiff_t m_pitch;
};

template <class Lanes>
void InterpolateLumaColumns(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                            std::int16_t* dst, std::ptrdiff_t dstStride)
{
    constexpr int kMaxRows = 16 + 5;
    const VectorLuma<Lanes> luma(ref, pitch);
    const bool centre = VectorLuma<Lanes>::NeedsCentre(dx, dy);
    for (int x = 0; x < width; x += Lanes::kLanes) {
        // Each row sum serves six rows of j.
        typename Lanes::Register taps[kMaxRows];
        if (centre)
            for (int r = 0; r < height + 5; ++r)
                taps[r] = luma.RowTap(x, r - 2);
        for (int y = 0; y < height; ++y)
            Lanes::Store(dst + y * dstStride + x, luma.Sample(x, y, dx, dy, taps + y));
    }
}

} // namespace vorn::h264
