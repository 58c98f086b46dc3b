// Points and regions on the grids of ISO/IEC 15444-1 annex B, vertical first. Coordinates are 64 bits wide, so that
// no product of the 32-bit values of a header overflows.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vorn::j2k {

using Coord = std::int64_t;

// Divisors are positive.
constexpr Coord J2KUtil_CeilDiv(Coord a, Coord b)
{
    return a > 0 ? (a - 1 + b) / b : a / b;
}

constexpr Coord J2KUtil_FloorDiv(Coord a, Coord b)
{
    return -J2KUtil_CeilDiv(-a, b);
}

constexpr bool J2KUtil_IsPowerOfTwo(Coord value)
{
    return value > 0 && std::has_single_bit(std::uint64_t(value));
}

// 0 for a value that is no power of two.
constexpr int J2KUtil_ExactLog2(Coord value)
{
    return J2KUtil_IsPowerOfTwo(value) ? std::countr_zero(std::uint64_t(value)) : 0;
}

// A difference of two 16-bit counters, for a test against zero: a difference that is not positive and whose low 16
// bits lie beyond 0x8000 is taken one cycle further down.
constexpr Coord J2KUtil_SignExtend16(Coord value)
{
    return value > 0 || (value & 0xFFFF) <= 0x8000 ? value : value - 0x10000;
}

// Also a size or a pair of factors. Arithmetic works on each axis by itself.
struct J2KPoint {
    Coord y = 0;
    Coord x = 0;

    constexpr Coord Area() const { return y * x; }
    constexpr J2KPoint Transposed() const { return {x, y}; }
    constexpr bool operator==(const J2KPoint&) const = default;
    constexpr J2KPoint operator+(J2KPoint other) const { return {y + other.y, x + other.x}; }
    constexpr J2KPoint operator-(J2KPoint other) const { return {y - other.y, x - other.x}; }
    constexpr J2KPoint operator*(J2KPoint other) const { return {y * other.y, x * other.x}; }
    constexpr J2KPoint operator<<(int shift) const { return {y << shift, x << shift}; }
};

inline constexpr J2KPoint kUnit{1, 1};

constexpr J2KPoint Min(J2KPoint a, J2KPoint b)
{
    return {std::min(a.y, b.y), std::min(a.x, b.x)};
}

constexpr J2KPoint Max(J2KPoint a, J2KPoint b)
{
    return {std::max(a.y, b.y), std::max(a.x, b.x)};
}

constexpr J2KPoint J2KUtil_CeilDiv(J2KPoint a, J2KPoint b)
{
    return {J2KUtil_CeilDiv(a.y, b.y), J2KUtil_CeilDiv(a.x, b.x)};
}

constexpr J2KPoint J2KUtil_FloorDiv(J2KPoint a, J2KPoint b)
{
    return {J2KUtil_FloorDiv(a.y, b.y), J2KUtil_FloorDiv(a.x, b.x)};
}

constexpr bool J2KUtil_IsPowerOfTwo(J2KPoint size)
{
    return J2KUtil_IsPowerOfTwo(size.y) && J2KUtil_IsPowerOfTwo(size.x);
}

struct J2KRect {
    J2KPoint start;
    J2KPoint size;

    static constexpr J2KRect Between(J2KPoint start, J2KPoint end) { return {start, Max(end - start, {})}; }

    constexpr J2KPoint End() const { return start + size; }
    constexpr bool Empty() const { return size.y <= 0 || size.x <= 0; }
    constexpr bool operator==(const J2KRect&) const = default;

    constexpr J2KRect Clipped(const J2KRect& bounds) const
    {
        return Between(Max(start, bounds.start), Min(End(), bounds.End()));
    }

    // The samples that a grid coarser by `factor` has in this region (equation B-12).
    constexpr J2KRect Reduced(J2KPoint factor) const
    {
        return Between(J2KUtil_CeilDiv(start, factor), J2KUtil_CeilDiv(End(), factor));
    }

    // The points of the region, counted in raster order.
    constexpr Coord IndexOf(J2KPoint point) const { return (point.y - start.y) * size.x + (point.x - start.x); }
    constexpr J2KPoint PointAt(Coord index) const { return start + J2KPoint{index / size.x, index % size.x}; }
};

constexpr bool J2KRect_Intersects(const J2KRect& a, const J2KRect& b)
{
    return !a.Clipped(b).Empty();
}

// A division of the plane into equal cells: tiles, precincts or code-blocks.
struct J2KPartition {
    J2KPoint origin;
    J2KPoint cellSize;

    constexpr J2KRect Cell(J2KPoint index) const { return {origin + index * cellSize, cellSize}; }
};

// The indices of the cells that the region touches.
constexpr J2KRect J2KUtil_GridRange(const J2KPartition& grid, const J2KRect& region)
{
    const J2KPoint first = J2KUtil_FloorDiv(region.start - grid.origin, grid.cellSize);
    const J2KPoint count = J2KUtil_CeilDiv(region.End() - grid.origin, grid.cellSize) - first;
    return {first, {region.size.y > 0 ? count.y : 0, region.size.x > 0 ? count.x : 0}};
}

// The part of a resolution's region that falls to a subband (equation B-15); `highPass` is 0 or 1 on each axis.
constexpr J2KRect J2KUtil_SubbandRegion(const J2KRect& region, J2KPoint highPass)
{
    return J2KRect{region.start - highPass, region.size}.Reduced({2, 2});
}

// Precincts and code-blocks are anchored at 0 or 1, and their sizes are powers of two.
constexpr bool J2KUtil_CheckFlagsAndSizes(const J2KPartition& grid)
{
    return Max(grid.origin, {}) == Min(grid.origin, kUnit) && J2KUtil_IsPowerOfTwo(grid.cellSize);
}

// How the caller's frame lies on the canvas. A mirror negates a coordinate of the caller's frame.
struct J2KOrientation {
    bool transpose = false;
    bool verticalMirror = false;
    bool horizontalMirror = false;

    constexpr bool operator==(const J2KOrientation&) const = default;

    constexpr J2KPoint Transposed(J2KPoint point) const { return transpose ? point.Transposed() : point; }
    constexpr J2KRect Transposed(const J2KRect& region) const
    {
        return {Transposed(region.start), Transposed(region.size)};
    }

    constexpr J2KPoint Mirrors() const { return {verticalMirror, horizontalMirror}; }
    constexpr J2KPoint Mirrored(J2KPoint point) const { return point - (point * Mirrors() << 1); }
    constexpr J2KRect Mirrored(const J2KRect& region) const
    {
        return {Mirrored(region.start) + (kUnit - region.size) * Mirrors(), region.size};
    }
};

constexpr J2KPoint J2KGeometry_PointToStream(const J2KOrientation& orientation, J2KPoint point)
{
    return orientation.Transposed(orientation.Mirrored(point));
}

// From the canvas to the caller's frame.
constexpr J2KPoint J2KGeometry_TransformPoint(const J2KOrientation& orientation, J2KPoint point)
{
    return orientation.Mirrored(orientation.Transposed(point));
}

constexpr J2KRect J2KGeometry_RegionToStream(const J2KOrientation& orientation, const J2KRect& region)
{
    return orientation.Transposed(orientation.Mirrored(region));
}

constexpr J2KRect J2KGeometry_RegionFromStream(const J2KOrientation& orientation, const J2KRect& region)
{
    return orientation.Mirrored(orientation.Transposed(region));
}

} // namespace vorn::j2k
