// The context rules of ISO/IEC 15444-1 D.3, applied to all 64 samples of a cell at once.
#pragma once

#include "codecs/jpeg2000/block/block_job.h"
#include "codecs/jpeg2000/block/kernels.h"

namespace vorn::j2k {

inline constexpr CellMask kTopRow = 0x1111111111111111;
inline constexpr CellMask kBottomRow = kTopRow << 3;

// Moves every sample by a row or a column, and fills the gap from the adjoining cell.
constexpr CellMask Down(CellMask cell, CellMask above = 0)
{
    return (cell << 1 & ~kTopRow) | (above >> 3 & kTopRow);
}

constexpr CellMask Up(CellMask cell, CellMask below = 0)
{
    return (cell >> 1 & ~kBottomRow) | (below << 3 & kBottomRow);
}

constexpr CellMask Right(CellMask cell, CellMask left = 0)
{
    return cell << 4 | left >> 60;
}

constexpr CellMask Left(CellMask cell, CellMask right)
{
    return cell >> 4 | right << 60;
}

// The samples that touch one of `cell` in the column before their own.
constexpr CellMask NextColumn(CellMask cell)
{
    return Right(cell | Down(cell) | Up(cell));
}

// For each direction, the samples of a cell whose neighbour there is set in a bitmap.
struct Neighbours {
    CellMask west, east, north, south, northWest, northEast, southWest, southEast;

    // `cell` points into a bitmap with a border; `below` is 0 where the next stripe is not to be seen.
    Neighbours(const CellMask* cell, std::ptrdiff_t stride, CellMask below)
    {
        const CellMask* up = cell - stride;
        const CellMask* down = cell + stride;
        west = Right(cell[0], cell[-1]);
        east = Left(cell[0], cell[1]);
        north = Down(cell[0], up[0]);
        south = Up(cell[0], down[0] & below);
        northWest = Down(west, Right(up[0], up[-1]));
        northEast = Down(east, Left(up[0], up[1]));
        southWest = Up(west, Right(down[0], down[-1]) & below);
        southEast = Up(east, Left(down[0], down[1]) & below);
    }

    CellMask Any() const { return west | east | north | south | northWest | northEast | southWest | southEast; }

    // Samples that become significant in this pass are seen only by those that are coded after them.
    void AddEarlier(CellMask samples)
    {
        west |= Right(samples);
        north |= Down(samples);
        northWest |= Right(Down(samples));
        southWest |= Right(Up(samples));
    }
};

// How many of several masks are set: `atLeast[n]` for n of them or more.
struct Tally {
    CellMask atLeast[4] = {~CellMask{0}, 0, 0, 0};

    Tally(std::initializer_list<CellMask> masks)
    {
        for (const CellMask mask : masks) {
            for (int n = 3; n > 0; --n)
                atLeast[n] |= atLeast[n - 1] & mask;
        }
    }

    CellMask Exactly(int n) const { return atLeast[n] & ~atLeast[n + 1]; }
};

// Takes the samples in each of the contexts 1 to 8, and gives the binary digits of the context.
inline void SetDigits(CellMask* digits, const CellMask (&in)[9])
{
    digits[0] = in[1] | in[3] | in[5] | in[7];
    digits[1] = in[2] | in[3] | in[6] | in[7];
    digits[2] = in[4] | in[5] | in[6] | in[7];
    digits[3] = in[8];
}

// Table D.1.
inline void ZeroCodingContexts(const Neighbours& significant, J2KBand band, CellMask* digits)
{
    const auto& [west, east, north, south, northWest, northEast, southWest, southEast] = significant;
    const Tally d{northWest, northEast, southWest, southEast};
    if (band == kHH) {
        const Tally hv{west, east, north, south};
        SetDigits(digits, {0, d.Exactly(0) & hv.Exactly(1), d.Exactly(0) & hv.atLeast[2], //
                           d.Exactly(1) & hv.Exactly(0), d.Exactly(1) & hv.Exactly(1), d.Exactly(1) & hv.atLeast[2],
                           d.Exactly(2) & hv.Exactly(0), d.Exactly(2) & hv.atLeast[1], //
                           d.atLeast[3]});
        return;
    }
    const Tally h = band == kHL ? Tally{north, south} : Tally{west, east};
    const Tally v = band == kHL ? Tally{west, east} : Tally{north, south};
    const CellMask onlyDiagonal = h.Exactly(0) & v.Exactly(0);
    const CellMask oneHorizontal = h.Exactly(1) & v.Exactly(0);
    SetDigits(digits,
              {0, onlyDiagonal & d.Exactly(1), onlyDiagonal & d.atLeast[2], //
               h.Exactly(0) & v.Exactly(1), h.Exactly(0) & v.Exactly(2),    //
               oneHorizontal & d.Exactly(0), oneHorizontal & d.atLeast[1], h.Exactly(1) & v.atLeast[1], h.Exactly(2)});
}

// The sum of the signs of two opposite neighbours (table D.2).
struct Contribution {
    CellMask positive, negative;

    Contribution(CellMask first, CellMask firstNegative, CellMask second, CellMask secondNegative)
    {
        const CellMask anyPositive = (first & ~firstNegative) | (second & ~secondNegative);
        const CellMask anyNegative = (first & firstNegative) | (second & secondNegative);
        positive = anyPositive & ~anyNegative;
        negative = anyNegative & ~anyPositive;
    }

    CellMask NonZero() const { return positive | negative; }
};

// Table D.3: the context is |3H + V|. Returns the samples that are predicted to be negative.
inline CellMask SignContexts(const Neighbours& significant, const Neighbours& negative, CellMask* digits)
{
    const Contribution h(significant.west, negative.west, significant.east, negative.east);
    const Contribution v(significant.north, negative.north, significant.south, negative.south);
    const CellMask agree = (h.positive & v.positive) | (h.negative & v.negative);
    digits[0] = h.NonZero() ^ v.NonZero();
    digits[1] = h.NonZero() & ~agree;
    digits[2] = agree;
    return h.negative | (v.negative & ~h.positive);
}

} // namespace vorn::j2k
