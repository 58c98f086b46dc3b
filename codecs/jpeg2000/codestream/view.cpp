/*
 * Translates between the codestream's own coordinates and those of the caller, who sees the image
 * oriented, cut to the view and thinned by the discarded levels. J2KCodestream_SetView stores the
 * choice, and the region and tile queries apply it afresh on each call, so a new view takes effect
 * at once. On the way out a canvas region is reduced by the spacing and then oriented; on the way
 * in the orientation is undone first and the spacing multiplied back. Registration offsets and the
 * lowest level count are instead read on first request and kept in the codestream.
 */
#include "codecs/jpeg2000/codestream/view.h"

#include <cmath>

namespace vorn::j2k {
namespace {

// The index is relative to the view: with a first component of 2, component 1 is the codestream's
// component 3. The lookup is checked against the codestream's components, not against the count of
// the view.
const J2KComponent& InView(const J2KCodestream& codestream, int component)
{
    return codestream.components.at(codestream.view.firstComponent + component);
}

// The distance on the canvas between the samples that the caller sees.
J2KPoint Spacing(const J2KCodestream& codestream, int component)
{
    // Each discarded level doubles the distance. A component subsampled by 2 with one level
    // discarded has samples 4 canvas points apart; the canvas itself would then have a spacing of
    // 2.
    return (component < 0 ? kUnit : InView(codestream, component).subsampling) << codestream.view.discardedLevels;
}

// The spacing is in the stream's frame, so the reduction has to come before the orientation, which
// may exchange the axes.
J2KRect AsSeen(const J2KCodestream& codestream, const J2KRect& region, J2KPoint spacing)
{
    return J2KGeometry_RegionFromStream(codestream.orientation, region.Reduced(spacing));
}

void ReadRegistrationOffsets(J2KCodestream& codestream)
{
    const J2KParams& crg = J2KParams_FindKind(codestream.params, J2KKind::CRG);
    // Offsets are stored for each component of the codestream, not just those in view, so they
    // stay valid when the view changes. A component that lacks either coordinate keeps the default
    // entry, which holds its place in the list.
    for (int c = 0; c < std::ssize(codestream.components); ++c) {
        const auto vertical = J2KParams_GetFloat(crg, attr::SRG_O, c, 0);
        const auto horizontal = J2KParams_GetFloat(crg, attr::SRG_O, c, 1);
        auto& offset = codestream.registrationOffsets.emplace_back();
        if (vertical && horizontal)
            offset = {*vertical, *horizontal};
    }
}

} // namespace

void J2KCodestream_SetView(J2KCodestream& codestream, int firstComponent, int count, int discardedLevels,
                           int layerLimit, const std::optional<J2KRect>& window)
{
    // The components from the first one to the end. With 4 components and a first of 1, a count of
    // 0 or of 5 gives 3, and a count of 2 stays 2.
    const int available = static_cast<int>(codestream.components.size()) - firstComponent;
    codestream.view = {window ? window->Clipped(codestream.imageRegion) : codestream.imageRegion, firstComponent,
                       count > 0 ? std::min(count, available) : available, discardedLevels,
                       layerLimit > 0 ? layerLimit : kMaxLayers};
}

J2KRect J2KCodestream_GetRegion(const J2KCodestream& codestream, int component)
{
    // Only kCanvas, among the two named constants, asks for full canvas coordinates;
    // kReducedCanvas still takes the discarded levels into account.
    const bool reduced = component >= 0 || component == kReducedCanvas;
    return AsSeen(codestream, codestream.view.region, reduced ? Spacing(codestream, component) : kUnit);
}

J2KRect J2KCodestream_GetTileRegion(const J2KCodestream& codestream, int component, J2KPoint tile)
{
    // The tile index arrives in the caller's frame and has to be turned back before it can select
    // a cell. The cell is clipped to the image and not to the window, so a tile that is partly in
    // view is reported whole.
    const J2KRect cell = codestream.tiling.Cell(J2KGeometry_PointToStream(codestream.orientation, tile));
    return AsSeen(codestream, cell.Clipped(codestream.imageRegion), Spacing(codestream, component));
}

J2KRect J2KCodestream_MapComponentRegion(const J2KCodestream& codestream, int component, const J2KRect& region)
{
    const J2KRect samples = J2KGeometry_RegionToStream(codestream.orientation, region);
    const J2KPoint spacing = Spacing(codestream, component);
    // Scaling can overshoot the image, since the last sample may stand for fewer canvas points
    // than the spacing. Three samples at a spacing of 2 span 6 points, which an image 5 wide,
    // starting at 0, cuts to 5.
    return J2KRect{samples.start * spacing, samples.size * spacing}.Clipped(codestream.imageRegion);
}

std::optional<J2KPoint> J2KCodestream_FindTile(const J2KCodestream& codestream, int component, J2KPoint point)
{
    // A sample is looked up by the one canvas point it sits on, so it falls in a single tile
    // however wide the spacing is.
    const J2KRect sample{J2KGeometry_PointToStream(codestream.orientation, point) * Spacing(codestream, component),
                         kUnit};
    if (!J2KRect_Intersects(sample, codestream.view.region))
        return {};
    // The grid range gives the tile's index in the stream's frame; the caller gets it in its own,
    // as J2KCodestream_GetTileRegion expects it.
    return J2KGeometry_TransformPoint(codestream.orientation, J2KUtil_GridRange(codestream.tiling, sample).start);
}

J2KPoint J2KCodestream_GetSubsampling(const J2KCodestream& codestream, int component)
{
    return codestream.orientation.Transposed(Spacing(codestream, component));
}

int J2KCodestream_GetPrecision(const J2KCodestream& codestream, int component)
{
    return InView(codestream, component).precision;
}

bool J2KCodestream_GetSigned(const J2KCodestream& codestream, int component)
{
    return InView(codestream, component).isSigned;
}

J2KPoint J2KCodestream_GetRegistrationOffset(J2KCodestream& codestream, int component, J2KPoint scale)
{
    // An empty list means that the parameters have not been read yet.
    if (codestream.registrationOffsets.empty())
        ReadRegistrationOffsets(codestream);
    const auto& offset = codestream.registrationOffsets.at(codestream.view.firstComponent + component);
    const auto scaled = [](Coord units, float samples) {
        // Rounds to the nearest unit, halves upwards: a scale of 5 and an offset of 0.5 give
        // floor(2.5 + 0.5) = 3, and -2.5 gives -2.
        return static_cast<Coord>(std::floor(static_cast<float>(units) * samples + 0.5));
    };
    // Entry 0 of an offset is vertical and entry 1 horizontal. The flag serves as the index, so
    // under a transpose y takes the horizontal offset and x the vertical one, each with the scale
    // of the caller's axis.
    const bool transpose = codestream.orientation.transpose;
    return codestream.orientation.Mirrored(
        J2KPoint{scaled(scale.y, offset[transpose]), scaled(scale.x, offset[!transpose])});
}

int J2KCodestream_GetMinLevels(J2KCodestream& codestream)
{
    constexpr Coord kComponentsConsidered = 4;
    // Takes the minimum over at most the first four components of the codestream, whatever the
    // view. A component without a level count counts as 0. The result is kept, so later changes to
    // the parameters do not show in it.
    if (!codestream.minLevels) {
        int levels = kMaxLevels;
        for (int c = 0; c < std::min<Coord>(std::ssize(codestream.components), kComponentsConsidered); ++c) {
            const J2KParams& cod = *J2KParams_Find(codestream.params, J2KKind::COD, kMainHeader, c);
            levels = std::min(levels, J2KParams_GetInt(cod, attr::SPcod_DecompLevels).value_or(0));
        }
        codestream.minLevels = levels;
    }
    return *codestream.minLevels;
}

std::int64_t J2KCodestream_GetPosition(const J2KCodestream& codestream)
{
    // A codestream with a source reports the read position, one with a sink the bytes counted so
    // far, and one with neither reports 0.
    if (codestream.source)
        return static_cast<std::int64_t>(codestream.source->position);
    return codestream.sink ? codestream.sink->count : 0;
}

int J2KCodestream_GetTilePartsWritten(const J2KCodestream& codestream)
{
    return codestream.tilePartsWritten;
}

J2KComment& J2KCodestream_AddComment(J2KCodestream& codestream)
{
    J2KComment& comment = codestream.comments.emplace_back();
    J2KComment_Init(comment);
    return comment;
}

J2KComment* J2KCodestream_FindComment(J2KCodestream& codestream, int rcom)
{
    // The first comment with this value wins if several share it; null means that there is none.
    const auto comment = std::ranges::find(codestream.comments, rcom, &J2KComment::rcom);
    return comment == codestream.comments.end() ? nullptr : &*comment;
}

void J2KCodestream_SetReadOptionOn(J2KCodestream& codestream)
{
    codestream.tolerantReading = false;
    codestream.strictReading = true;
}

void J2KCodestream_SetReadOptionOff(J2KCodestream& codestream)
{
    codestream.tolerantReading = false;
    codestream.strictReading = false;
}

} // namespace vorn::j2k
