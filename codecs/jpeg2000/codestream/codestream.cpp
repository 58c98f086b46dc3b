/*
 * Builds a code stream's state from its parameters, hands out its tiles and drives the writing.
 * Creation reads the canvas and the components first, since the tile table, the view, the
 * parameter objects and the level queues are sized by them. For writing, the sink must be in place
 * before that, because level queues are made only when there is one. A flush settles on a slope,
 * commits packets at it and then writes them.
 */
#include "codecs/jpeg2000/codestream/codestream.h"

#include "codecs/jpeg2000/codestream/rate_control.h"
#include "codecs/jpeg2000/codestream/stream_writer.h"
#include "codecs/jpeg2000/params/copy.h"
#include "codecs/jpeg2000/params/finalize.h"

namespace vorn::j2k {
namespace {

void ReadGeometry(J2KCodestream& codestream)
{
    const auto get = [&](const J2KAttributeSpec& name) {
        return Required(J2KParams_GetPair(codestream.params.Root(), name));
    };
    codestream.imageRegion = J2KRect::Between(get(attr::XYOsiz), get(attr::XYsiz));
    Require(!codestream.imageRegion.Empty());
    codestream.tiling = {get(attr::XYTOsiz), get(attr::XYTsiz)};
    codestream.tileRange = J2KUtil_GridRange(codestream.tiling, codestream.imageRegion);
    const J2KPoint tiles = codestream.tileRange.size;
    // Each side is bounded as well as the product, so a huge count of rows or columns is refused
    // before the area is looked at.
    Require(std::max(tiles.y, tiles.x) <= kMaxTiles && tiles.Area() <= kMaxTiles);
}

void ReadComponents(J2KCodestream& codestream)
{
    const J2KParams& siz = codestream.params.Root();
    const int count = Required(J2KParams_GetInt(siz, attr::Csiz));
    for (int c = 0; c < count; ++c) {
        const J2KComponent component{Required(J2KParams_GetPair(siz, attr::XYRsiz, c)),
                                     Required(J2KParams_GetInt(siz, attr::Ssiz_value, c)),
                                     Required(J2KParams_GetBool(siz, attr::Ssiz_signe, c))};
        Require(component.precision >= 1 && component.precision <= kMaxPrecision, kBadBitDepth);
        Require(std::max(component.subsampling.y, component.subsampling.x) <= kMaxSubsampling);
        codestream.components.push_back(component);
    }
}

void CreateLevelQueues(J2KCodestream& codestream)
{
    // The order must match J2KCodestream::Queue, which looks at reduction * components +
    // component: with 3 components, reduction 2 of component 1 is entry 7.
    for (int reduction = 0; reduction <= kMaxLevels; ++reduction) {
        for (const J2KComponent& component : codestream.components) {
            J2KLevelQueue& queue = codestream.levelQueues.emplace_back();
            queue.total = codestream.imageRegion.Reduced(component.subsampling << reduction).size.Area();
            queue.expected = queue.total;
        }
    }
}

} // namespace

void J2KComment_Init(J2KComment& comment)
{
    comment = {};
}

void J2KByteList_Init(J2KComment& comment, ByteSpan bytes, int rcom)
{
    comment.text.assign(bytes.begin(), bytes.end());
    comment.rcom = rcom;
}

void J2KCodestream_Create(J2KCodestream& codestream)
{
    J2KSizParams_Finalize(codestream.params.Root());
    codestream.profile = Required(J2KParams_GetInt(codestream.params.Root(), attr::Rsiz));
    ReadGeometry(codestream);
    ReadComponents(codestream);
    codestream.tiles.resize(codestream.tileRange.size.Area());
    // Until a caller narrows it, the view is the whole image with all its components.
    codestream.view = {codestream.imageRegion, 0, static_cast<int>(codestream.components.size())};

    J2KCodestream_CreateTileParams(codestream, kMainHeader);
    J2KParams_BindRelation(codestream.params, J2KKind::CRG);
    J2KParams_BindRelation(codestream.params, J2KKind::TLM);
    if (codestream.sink)
        CreateLevelQueues(codestream);
}

void J2KCodestream_CreateTileParams(J2KCodestream& codestream, int tile)
{
    // Charged before the objects are bound, so that a refusal comes ahead of the work: 3
    // components cost 9 records.
    J2KCodestream_AllowRecords(codestream, 3 * std::ssize(codestream.components));
    for (int c = kEveryComponent; c < std::ssize(codestream.components); ++c) {
        for (const J2KKind kind : {J2KKind::COD, J2KKind::QCD, J2KKind::RGN})
            J2KParams_BindRelation(codestream.params, kind, tile, c);
    }
    J2KParams_BindRelation(codestream.params, J2KKind::POC, tile);
    J2KParams_BindRelation(codestream.params, J2KKind::ORG, tile);
}

std::unique_ptr<J2KCodestream> J2KCodestream_CreateForOutput(J2KParamCluster& siz, std::span<std::uint8_t> output)
{
    auto codestream = std::make_unique<J2KCodestream>();
    // The sink comes before J2KCodestream_Create, which makes the level queues only if it finds
    // one.
    J2KByteSink_Init(codestream->sink.emplace(), output);
    J2KSizParams_Finalize(siz.Root());
    J2KParams_LinkCopy(codestream->params, siz);
    J2KCodestream_Create(*codestream);
    // The tile table gets its size in J2KCodestream_Create, so the tiles' own objects can only
    // follow it.
    for (int tile = 0; tile < std::ssize(codestream->tiles); ++tile)
        J2KCodestream_CreateTileParams(*codestream, tile);
    return codestream;
}

void J2KCodestream_AllowRecords(J2KCodestream& codestream, std::int64_t count)
{
    // Comparing before subtracting keeps the allowance from falling below zero.
    Require(count <= codestream.recordsAllowed, kOutOfMemory);
    codestream.recordsAllowed -= count;
}

J2KRect J2KCodestream_GetTileRange(const J2KCodestream& codestream)
{
    // Covers the tiles that the view touches rather than those of the whole image. The grid is
    // computed in the stream's frame and turned to the caller's last.
    const J2KRect range = J2KUtil_GridRange(codestream.tiling, codestream.view.region);
    return J2KGeometry_RegionFromStream(codestream.orientation, range);
}

int J2KCodestream_GetTileNumber(const J2KCodestream& codestream, J2KPoint index)
{
    index = J2KGeometry_PointToStream(codestream.orientation, index);
    // Checked against the image's tiles, not the view's, so a tile outside the view still has a
    // number.
    Require(J2KRect_Intersects(codestream.tileRange, {index, kUnit}));
    return static_cast<int>(codestream.tileRange.IndexOf(index));
}

J2KTile* J2KCodestream_OpenTile(J2KCodestream& codestream, J2KPoint index)
{
    const int number = J2KCodestream_GetTileNumber(codestream, index);
    const J2KTileEntry& entry = codestream.tiles[number];
    // An index outside the image has already failed above, so null stands only for a tile that is
    // done.
    if (entry.finished || (entry.tile && entry.tile->codingDone))
        return nullptr;
    // A tile that already exists is used again, and started again, rather than replaced.
    J2KTile& tile = entry.tile ? *entry.tile : J2KTile_Create(codestream, number);
    J2KTile_Start(tile);
    return &tile;
}

int J2KCodestream_GetSlopeThreshold(const J2KCodestream& codestream)
{
    // Without a histogram its part counts as 1, so the result is then at least 1.
    return std::max(codestream.slopeFloor, codestream.slopeHistogram ? codestream.slopeHistogram->floor : 1);
}

bool J2KCodestream_ReadyForFlush(J2KCodestream& codestream)
{
    const auto hasCompletePacket = [](const J2KTileEntry& entry) {
        // Looks just at the packet that comes next in each tile's sequence. An entry without a
        // tile has none.
        const std::optional<J2KPacketPlace> packet = entry.tile ? J2KSequencer_Next(*entry.tile) : std::nullopt;
        return packet && J2KPrecinct_Acquire(*packet->resolution, packet->precinct)->blocksOutstanding == 0;
    };
    return codestream.sink && std::ranges::any_of(codestream.tiles, hasCompletePacket);
}

J2KLayerGoal J2KCodestream_Flush(J2KCodestream& codestream, J2KLayerGoal goal, float tolerance)
{
    Require(codestream.sink.has_value());
    // A slope replaces only a slope: after a first goal of 5000 bytes, a later slope of 57344 is
    // ignored, and a later size is ignored in either case.
    if (!codestream.goal)
        codestream.goal = goal;
    else if (codestream.goal->slope != 0 && goal.slope != 0)
        codestream.goal->slope = goal.slope;

    // A slope of 0 means going by size, where J2KCodestream_AllocateRate commits the layer itself.
    // The threshold it returns is not stored in the goal, so the next flush goes by size again.
    int threshold = codestream.goal->slope;
    if (threshold != 0)
        J2KCodestream_CommitLayer(codestream, threshold);
    else
        threshold = J2KCodestream_AllocateRate(codestream, codestream.goal->bytes, tolerance);
    J2KCodestream_WriteStream(codestream, threshold);
    return {codestream.sink->count, threshold};
}

} // namespace vorn::j2k
