// The canvas, the sub-sampling and the components' sizes: any of them follows from the others (ISO/IEC 15444-1 B.2).
#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/params/finalize.h"

namespace vorn::j2k {
namespace {

// The extents of the canvas from `low` to `high` give a component the same size.
struct Extents {
    Coord low;
    Coord high;
};

// Inverts SizeFor: the extents that share one rounded-up quotient form a run of `factor` values.
// Size 5 at factor 2 from origin 0 gives 9 to 10, and from origin 3 gives 13 to 14.
Extents ExtentsFor(Coord size, Coord origin, Coord factor)
{
    const Coord high = (J2KUtil_CeilDiv(origin, factor) + size) * factor;
    return {high - factor + 1, high};
}

// Counts the multiples of the factor from the origin up to, but not including, the extent. From 3
// to 10 at factor 2 these are 4, 6 and 8, so the size is 3.
Coord SizeFor(Coord extent, Coord origin, Coord factor)
{
    return J2KUtil_CeilDiv(extent, factor) - J2KUtil_CeilDiv(origin, factor);
}

// Leaves of `range` the extents that some factor turns into `size`.
Extents Narrow(Extents range, Coord size, Coord origin)
{
    // The quotient is only a first guess, because rounding shifts the true factor. The loops move
    // it until its extents reach range.low. The size must be positive, which ReadPerComponent
    // ensures for the geometry.
    Coord factor = std::max<Coord>((range.low - origin) / size, 1);
    while (factor > 1 && ExtentsFor(size, origin, factor).high > range.low)
        --factor;
    while (ExtentsFor(size, origin, factor).high < range.low)
        ++factor;
    const Coord low = std::max(range.low, ExtentsFor(size, origin, factor).low);
    while (factor < kMaxSubsampling && ExtentsFor(size, origin, factor + 1).low <= range.high)
        ++factor;
    // When no factor fits, low ends up above high, which the caller takes as an empty range.
    return {low, std::min(range.high, ExtentsFor(size, origin, factor).high)};
}

// One direction of the geometry. An empty list or a missing extent is still to be derived.
struct Axis {
    Coord origin;
    std::optional<Coord> extent;
    std::vector<Coord> sizes;
    std::vector<Coord> factors;
};

Coord DeriveExtent(const Axis& axis)
{
    if (axis.factors.empty())
        return Required(J2KSizParams_FitCanvasExtent(axis.sizes, axis.origin));
    // The largest of the lower bounds is the least extent that is long enough for each component.
    // Sizes 10 and 5 at factors 1 and 2 need at least 10 and 9, so the extent is 10. Whether it is
    // too long for another component shows in the final check of Solve.
    Coord extent = INT64_MIN;
    for (std::size_t c = 0; c < axis.sizes.size(); ++c)
        extent = std::max(extent, ExtentsFor(axis.sizes[c], axis.origin, axis.factors[c]).low);
    return extent;
}

Coord DeriveFactor(Coord extent, Coord origin, Coord size)
{
    // For extent 10 and size 4 the guess is 2, which gives 5 samples, so the factor goes up to 3.
    // For size 7 no factor fits: 1 gives 10 and 2 gives 5. The loop stops at 2, and Solve refuses
    // the result.
    Coord factor = std::max<Coord>((extent - origin) / size, 1);
    while (factor > 1 && SizeFor(extent, origin, factor) < size)
        --factor;
    while (SizeFor(extent, origin, factor) > size)
        ++factor;
    return factor;
}

// The order follows the dependencies: sizes need the extent and the factors, the extent needs the
// sizes, and the factors need both.
void Solve(Axis& axis)
{
    if (axis.sizes.empty()) {
        for (const Coord factor : axis.factors)
            axis.sizes.push_back(SizeFor(Required(axis.extent), axis.origin, factor));
    }
    if (!axis.extent)
        axis.extent = DeriveExtent(axis);
    if (axis.factors.empty()) {
        for (const Coord size : axis.sizes)
            axis.factors.push_back(DeriveFactor(*axis.extent, axis.origin, size));
    }
    // Given values may contradict each other, and derived ones may only come close, so each
    // component is checked against the finished axis.
    for (std::size_t c = 0; c < axis.sizes.size(); ++c)
        Require(SizeFor(*axis.extent, axis.origin, axis.factors[c]) == axis.sizes[c]);
}

int CountComponents(const J2KParams& siz)
{
    if (const auto given = J2KParams_GetInt(siz, attr::Csiz))
        return *given;
    // Sub-sampling records are counted before canvas records, so they decide when both are
    // present.
    const int subsampled = J2KParams_CountRecords(siz, attr::XYRsiz, kOwnValues);
    return subsampled > 0 ? subsampled : J2KParams_CountRecords(siz, attr::Canvas, kOwnValues);
}

// A positive value for each component, or none when the attribute is not given.
std::vector<Coord> ReadPerComponent(const J2KParams& siz, const J2KAttributeSpec& name, int components, int field)
{
    std::vector<Coord> values;
    // The first record decides whether the attribute counts as given. From then on each component
    // must have a value.
    if (!J2KParams_GetInt(siz, name))
        return values;
    for (int c = 0; c < components; ++c) {
        values.push_back(Required(J2KParams_GetInt(siz, name, c, field)));
        Require(values.back() > 0);
    }
    return values;
}

Axis SolvedAxis(const J2KParams& siz, int components, int field)
{
    Axis axis{Required(J2KParams_GetInt(siz, attr::XYOsiz, 0, field)), std::nullopt,
              ReadPerComponent(siz, attr::Canvas, components, field),
              ReadPerComponent(siz, attr::XYRsiz, components, field)};
    if (J2KParams_GetPair(siz, attr::XYsiz))
        axis.extent = J2KParams_GetInt(siz, attr::XYsiz, 0, field);
    Require(!axis.sizes.empty() || !axis.factors.empty());
    Solve(axis);
    return axis;
}

J2KPoint PairOrDefault(J2KParams& siz, const J2KAttributeSpec& name, J2KPoint fallback)
{
    const J2KPoint value = J2KParams_GetPair(siz, name).value_or(fallback);
    J2KParams_SetPair(siz, name, value);
    return value;
}

} // namespace

// `sizes` must not be empty. Sizes 10 and 9 from origin 0 share no extent at factors 1 to 4 of the
// larger one. At factor 5 it allows 46 to 50, and 9 at factor 6 allows 49 to 54, so the answer is
// 49. The result is empty when no factor up to the limit works.
std::optional<Coord> J2KSizParams_FitCanvasExtent(std::span<const Coord> sizes, Coord origin)
{
    const Coord largest = std::ranges::max(sizes);
    for (Coord factor = 1; factor <= kMaxSubsampling; ++factor) {
        Extents range = ExtentsFor(largest, origin, factor);
        for (auto size = sizes.begin(); size != sizes.end() && range.low <= range.high; ++size)
            range = Narrow(range, *size, origin);
        if (range.low <= range.high)
            return range.low;
    }
    return {};
}

void J2KSizParams_Finalize(J2KParams& siz)
{
    // The origin has to be stored before SolvedAxis, which reads it back and requires it.
    const J2KPoint origin = PairOrDefault(siz, attr::XYOsiz, {});
    const int components = CountComponents(siz);
    Require(components > 0 && components <= kMaxComponents);

    const Axis vertical = SolvedAxis(siz, components, 0);
    const Axis horizontal = SolvedAxis(siz, components, 1);
    const J2KPoint extent = PairOrDefault(siz, attr::XYsiz, {*vertical.extent, *horizontal.extent});
    for (int c = 0; c < components; ++c) {
        J2KParams_SetPair(siz, attr::Canvas, {vertical.sizes[c], horizontal.sizes[c]}, c);
        J2KParams_SetPair(siz, attr::XYRsiz, {vertical.factors[c], horizontal.factors[c]}, c);
    }

    // Without a tiling the defaults make one tile from the canvas origin to its end.
    const J2KPoint tileOrigin = PairOrDefault(siz, attr::XYTOsiz, origin);
    const J2KRect firstTile{tileOrigin, PairOrDefault(siz, attr::XYTsiz, extent - tileOrigin)};
    // The first tile has to contain the origin of the canvas. Tiles of 4 from 0 with a canvas that
    // starts at 5 would leave the first tile empty, and are refused.
    Require(J2KRect_Intersects(firstTile, {origin, kUnit}));

    const int profile = J2KParams_GetInt(siz, attr::Rsiz).value_or(kUnrestricted);
    Require(profile >= kProfile0 && profile <= kUnrestricted);
    J2KParams_SetInt(siz, attr::Rsiz, profile);
}

} // namespace vorn::j2k
