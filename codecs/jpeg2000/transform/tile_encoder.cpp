/*
 * Feeds one column of tiles from the frame to the wavelet engines, a row at a time. Opening a tile
 * sets up a line and an engine for each component and then reserves the memory they share. Each
 * pushed row fills those lines, passes the colour transform if the tile has one, and goes on to
 * the engines. The caller initialises once, pushes rows until there are none left, then advances,
 * and repeats this until advancing fails.
 */
#include "codecs/jpeg2000/transform/tile_encoder.h"

#include "codecs/jpeg2000/codestream/codestream.h"

#include <utility>

namespace vorn::j2k {
namespace {

// Where the tile-component lies in the frame.
J2KRect FrameRegion(const J2KTileEncoder& encoder, const J2KTileComp& component)
{
    const J2KCodestream& codestream = encoder.codestream;
    const J2KRect whole =
        J2KGeometry_RegionFromStream(codestream.orientation, codestream.imageRegion.Reduced(component.subsampling));
    // Rows and columns of the frame serve as component coordinates without scaling, which needs
    // equal sizes.
    Require(whole.size == encoder.image.size);
    const J2KRect part = J2KGeometry_RegionFromStream(codestream.orientation, component.region);
    // The image may begin away from the origin: a tile at x = 144 in an image from x = 16 lies at
    // x = 128 of the frame.
    return {part.start - whole.start, part.size};
}

void OpenTile(J2KTileEncoder& encoder)
{
    encoder.tile = J2KCodestream_OpenTile(encoder.codestream, encoder.index);
    Require(encoder.tile != nullptr, kBadStructure);
    Require(std::ssize(encoder.tile->components) == encoder.image.components);

    encoder.rowsLeft = FrameRegion(encoder, encoder.tile->components[0]);
    for (const J2KTileComp& component : encoder.tile->components) {
        // One rowsLeft serves all components, so they have to cover the same part of the frame.
        Require(FrameRegion(encoder, component) == encoder.rowsLeft, kBadStructure);
        encoder.components.push_back({component.reversible,
                                      J2KLineBuf_Request(encoder.workspace.arena, encoder.rowsLeft.size.x),
                                      J2KResEngine(component.resolutions.back(), encoder.workspace)});
    }
    // Only now have all lines and engines made their requests; before this, their lines have no
    // memory to point to.
    J2KLineArena_Reserve(encoder.workspace.arena);
}

} // namespace

void J2KTileEncoder_Init(J2KTileEncoder& encoder)
{
    const J2KRect tiles = J2KCodestream_GetTileRange(encoder.codestream);
    encoder.index = tiles.start + J2KPoint{0, encoder.number};
    OpenTile(encoder);
}

bool J2KTileEncoder_PushRow(J2KTileEncoder& encoder)
{
    if (!encoder.tile || encoder.rowsLeft.Empty())
        return false;
    std::vector<J2KCompLine>& components = encoder.components;
    for (int c = 0; c < std::ssize(components); ++c)
        J2KTileComp_PullSamples(encoder.image, c, encoder.rowsLeft.start, components[c].line, components[c].reversible);
    if (encoder.tile->colourTransform)
        J2KTileComp_ConvertLine({components[0].line, components[1].line, components[2].line}, components[0].reversible);
    for (J2KCompLine& component : components)
        J2KResEngine_PushLine(component.engine, component.line);
    // The start is also the next row to pull, so it moves down while the end stays.
    encoder.rowsLeft = J2KRect::Between(encoder.rowsLeft.start + J2KPoint{1, 0}, encoder.rowsLeft.End());
    return true;
}

bool J2KTileEncoder_Advance(J2KTileEncoder& encoder)
{
    if (!encoder.tile)
        return false;
    // The engines were built on this tile's components and on lines that the next reservation
    // ends, so they go first.
    encoder.components.clear();
    // The pointer is cleared here, so after the last tile both pushing and advancing return false.
    J2KTile_Close(*std::exchange(encoder.tile, nullptr));
    ++encoder.index.y;
    if (encoder.index.y == J2KCodestream_GetTileRange(encoder.codestream).End().y)
        return false;
    OpenTile(encoder);
    return true;
}

} // namespace vorn::j2k
