// Parameters copied for a stream that shows the same picture with fewer components or levels, or turned over.
#include "codecs/jpeg2000/params/copy.h"

#include <gmock/gmock.h>

namespace vorn::j2k {
namespace {

// A stream of three components, tiled, with precincts, two progressions and registration offsets, as its reading
// would leave it.
void FillSource(J2KParamCluster& source)
{
    J2KParams& siz = source.Root();
    // Pairs are given vertical first, in spite of the XY in the names: the image spans rows 3 to
    // 102 and columns 5 to 204. With the tiles below, its rows meet tile edges at 41 and 81, its
    // columns at 50, 98, 146 and 194.
    J2KParams_SetPair(siz, attr::XYOsiz, {3, 5});
    J2KParams_SetPair(siz, attr::XYsiz, {103, 205});
    J2KParams_SetPair(siz, attr::XYTOsiz, {1, 2});
    J2KParams_SetPair(siz, attr::XYTsiz, {40, 48});
    J2KParams_SetInt(siz, attr::Csiz, 3);
    for (int c = 0; c < 3; ++c) {
        // Depth, sign and sub-sampling differ between components, so a copy that starts from the
        // wrong one is noticed.
        J2KParams_SetInt(siz, attr::Ssiz_value, 8 + c, c);
        J2KParams_SetInt(siz, attr::Ssiz_signe, c == 2, c);
        J2KParams_SetPair(siz, attr::XYRsiz, {1, 1 + c}, c);
    }

    J2KParams& cod = J2KParams_BindRelation(source, J2KKind::COD);
    J2KParams_SetInt(cod, attr::SPcod_DecompLevels, 3);
    J2KParams_SetBool(cod, attr::SGcod_ColorTrans, true);
    J2KParams_SetPair(cod, attr::Scod_ALB, {0, 1});
    J2KParams_SetPair(cod, attr::SPcod_XYBlock, {16, 64});
    // Record 0 belongs to the highest resolution: the sizes run 64 by 128, 32 by 64, 16 by 32 and
    // 8 by 16, one record for each of the four resolutions of three levels.
    for (int record = 0; record < 4; ++record)
        J2KParams_SetPair(cod, attr::SPcod_Precincts, {64 >> record, 128 >> record}, record);

    J2KParams& qcd = J2KParams_BindRelation(source, J2KKind::QCD);
    for (int band = 0; band < 4; ++band)
        J2KParams_SetInt(qcd, attr::Sqcd_S, 100 + band, band);

    J2KParams& poc = J2KParams_BindRelation(source, J2KKind::POC);
    // Fields stand in the order of the POC segment: first resolution, first component, layer end,
    // resolution end, component end, order. The first record thus covers component 0 alone and the
    // second components 1 and 2, the ends being exclusive.
    const int progressions[2][kProgressionFields] = {{0, 0, 2, 4, 1, 1}, {0, 1, 3, 4, 3, 2}};
    for (int record = 0; record < 2; ++record) {
        for (int field = 0; field < kProgressionFields; ++field)
            J2KParams_SetInt(poc, attr::LPOC_O, progressions[record][field], record, field);
    }

    J2KParams& crg = J2KParams_BindRelation(source, J2KKind::CRG);
    for (int c = 0; c < 3; ++c)
        J2KParams_SetPair(crg, attr::SRG_O, {10 + c, 20 + c}, c);
}

J2KParams& Object(J2KParamCluster& cluster, J2KKind kind)
{
    return J2KParams_FindKind(cluster, kind);
}

int Own(J2KParamCluster& cluster, J2KKind kind, const J2KAttributeSpec& name, int record = 0, int field = 0)
{
    // An absent value reads as -1, so it fails the expectation with a message instead of throwing
    // from the optional.
    return J2KParams_GetInt(Object(cluster, kind), name, record, field, kOwnValues).value_or(-1);
}

J2KPoint Pair(J2KParamCluster& cluster, J2KKind kind, const J2KAttributeSpec& name, int record = 0)
{
    return J2KParams_GetPair(Object(cluster, kind), name, record, kOwnValues).value_or(J2KPoint{-1, -1});
}

// The canvas positions where tiles meet inside the image along one axis.
std::vector<Coord> TileEdges(Coord origin, Coord extent, Coord tileOrigin, Coord tileSize)
{
    std::vector<Coord> edges;
    // The walk starts one tile past the tile origin, since no tiles meet at the origin itself, and
    // `tileSize` must be positive for it to end. The source's rows give 41 and 81; 121 lies beyond
    // the extent of 103.
    for (Coord edge = tileOrigin + tileSize; edge < extent; edge += tileSize) {
        // An edge at or before the image origin has no image on its near side, so no two tiles of
        // the image meet there.
        if (edge > origin)
            edges.push_back(edge);
    }
    return edges;
}

TEST(Jpeg2000Copy, ClusterFollowsTheTransformAndKeepsTheCanvasRulesOfTheStandard)
{
    const struct {
        const char* name;
        J2KCopyTransform transform;
    } kCases[] = {
        {"identity", {}},
        {"second component on, one level less", {1, 1, {}}},
        {"transposed", {0, 0, {.transpose = true}}},
        {"vertical mirror", {0, 0, {.verticalMirror = true}}},
        {"both mirrors, transposed", {2, 0, {true, true, true}}},
    };
    for (const auto& [name, transform] : kCases) {
        SCOPED_TRACE(name);
        const auto& [first, discarded, orientation] = transform;
        J2KParamCluster source;
        FillSource(source);
        J2KParamCluster target;
        // The objects are bound but left empty, because the copy fills only pristine ones. SIZ
        // needs no binding, being the root of the cluster.
        for (const J2KKind kind : {J2KKind::COD, J2KKind::QCD, J2KKind::POC, J2KKind::CRG})
            J2KParams_BindRelation(target, kind);
        J2KParams_CopyCluster(target, source, transform);

        // The canvas, each axis taken from its source axis and mirrored about the half sample: [a, b) becomes
        // [1 - b, 1 - a). The tiles still cover it by the rules of ISO/IEC 15444-1, A.5.1, and meet where the source's
        // tiles met, mirrored.
        for (int axis = 0; axis < 2; ++axis) {
            // Transposed, the vertical axis of the target reads the horizontal one of the source:
            // origin 5 and extent 205.
            const int from = orientation.transpose ? 1 - axis : axis;
            // The mirror is chosen by the target's axis, not by `from`: the transpose comes first
            // and the mirror acts on its result.
            const bool mirror = axis == 0 ? orientation.verticalMirror : orientation.horizontalMirror;
            const auto get = [&](J2KParamCluster& cluster, const J2KAttributeSpec& attribute, int field) {
                return Coord(Own(cluster, J2KKind::SIZ, attribute, 0, field));
            };
            const Coord origin = get(source, attr::XYOsiz, from);
            const Coord extent = get(source, attr::XYsiz, from);
            const Coord tileOrigin = get(target, attr::XYTOsiz, axis);
            const Coord tileSize = get(target, attr::XYTsiz, axis);
            // Mirrored vertically, rows [3, 103) become [-102, -2): 1 - 103 and 1 - 3. Origins may
            // therefore be negative.
            EXPECT_EQ(get(target, attr::XYOsiz, axis), mirror ? 1 - extent : origin) << axis;
            EXPECT_EQ(get(target, attr::XYsiz, axis), mirror ? 1 - origin : extent) << axis;
            // These two together say that the first tile holds the image origin, as 1 <= 3 < 41
            // does for the source's rows.
            EXPECT_LE(tileOrigin, get(target, attr::XYOsiz, axis));
            EXPECT_GT(tileOrigin + tileSize, get(target, attr::XYOsiz, axis));

            std::vector<Coord> expected =
                TileEdges(origin, extent, get(source, attr::XYTOsiz, from), get(source, attr::XYTsiz, from));
            if (mirror) {
                for (Coord& edge : expected)
                    edge = 1 - edge;
                // Negating turns the ascending 41, 81 into -40, -80; TileEdges answers in
                // ascending order, so the list is reversed to -80, -40.
                std::ranges::reverse(expected);
            }
            EXPECT_EQ(TileEdges(get(target, attr::XYOsiz, axis), get(target, attr::XYsiz, axis), tileOrigin, tileSize),
                      expected)
                << axis;
        }

        // Components from the first kept one, their sub-sampling transposed and multiplied by the levels dropped.
        EXPECT_EQ(Own(target, J2KKind::SIZ, attr::Csiz), 3 - first);
        for (int c = 0; c < 3 - first; ++c) {
            EXPECT_EQ(Own(target, J2KKind::SIZ, attr::Ssiz_value, c), 8 + first + c);
            // With the second component first and one level dropped, c = 0 starts from {1, 2} and
            // becomes {2, 4}.
            const J2KPoint factors = orientation.Transposed(J2KPoint{1, 1 + first + c}) << discarded;
            EXPECT_EQ(Pair(target, J2KKind::SIZ, attr::XYRsiz, c), factors) << c;
        }

        // The colour transform needs the first three components; the anchor of the partitions is mirrored too; the
        // precincts of the dropped resolutions go.
        EXPECT_EQ(Own(target, J2KKind::COD, attr::SPcod_DecompLevels), 3 - discarded);
        EXPECT_EQ(Own(target, J2KKind::COD, attr::SGcod_ColorTrans), first == 0);
        const J2KPoint anchor = orientation.Transposed(J2KPoint{0, 1});
        // The anchor is 0 or 1 on each axis, and the mirror about the half sample exchanges the
        // two: {0, 1} mirrored vertically becomes {1, 1}.
        EXPECT_EQ(Pair(target, J2KKind::COD, attr::Scod_ALB),
                  (J2KPoint{orientation.verticalMirror ? 1 - anchor.y : anchor.y,
                            orientation.horizontalMirror ? 1 - anchor.x : anchor.x}));
        EXPECT_EQ(Pair(target, J2KKind::COD, attr::SPcod_XYBlock), orientation.Transposed(J2KPoint{16, 64}));
        // Record 0 of the target is the first resolution kept: with one level dropped it holds the
        // source's record 1, 32 by 64.
        EXPECT_EQ(Pair(target, J2KKind::COD, attr::SPcod_Precincts),
                  orientation.Transposed(J2KPoint{64 >> discarded, 128 >> discarded}));

        // Transposing swaps the HL and LH bands of each level (ISO/IEC 15444-1, F.4.8), so their steps swap too.
        const std::vector<int> steps =
            orientation.transpose ? std::vector{100, 102, 101, 103} : std::vector{100, 101, 102, 103};
        for (int band = 0; band < 4; ++band)
            EXPECT_EQ(Own(target, J2KKind::QCD, attr::Sqcd_S, band), steps[std::size_t(band)]) << band;

        // Progressions count components from the first kept one; one left with none is emptied by its layers.
        const int ends[2] = {1 - first, 3 - first};
        for (int record = 0; record < 2; ++record) {
            EXPECT_EQ(Own(target, J2KKind::POC, attr::LPOC_O, record, kCSpoc), std::max(record - first, 0));
            EXPECT_EQ(Own(target, J2KKind::POC, attr::LPOC_O, record, kCEpoc), std::max(ends[record], 1));
            EXPECT_EQ(Own(target, J2KKind::POC, attr::LPOC_O, record, kLYEpoc), ends[record] < 1 ? 0 : 2 + record);
        }

        // Offsets of the kept components, transposed.
        for (int c = 0; c < 3 - first; ++c) {
            EXPECT_EQ(Pair(target, J2KKind::CRG, attr::SRG_O, c),
                      orientation.Transposed(J2KPoint{10 + first + c, 20 + first + c}))
                << c;
        }
    }
}

TEST(Jpeg2000Copy, OnlyPristineObjectsAreFilled)
{
    J2KParamCluster source;
    FillSource(source);
    J2KParamCluster target;
    // Setting one attribute is enough to make COD no longer pristine: its 5 levels stay although
    // the source has 3, while the untouched SIZ is still filled.
    J2KParams_SetInt(J2KParams_BindRelation(target, J2KKind::COD), attr::SPcod_DecompLevels, 5);
    J2KParams_CopyCluster(target, source, {});
    EXPECT_EQ(Own(target, J2KKind::COD, attr::SPcod_DecompLevels), 5);
    EXPECT_EQ(Own(target, J2KKind::SIZ, attr::Csiz), 3);
}

TEST(Jpeg2000Copy, OffsetsThatAllLieBelowTheFirstKeptComponentLeaveTheLastOfThem)
{
    J2KParamCluster source;
    FillSource(source);
    J2KParams& crg = Object(source, J2KKind::CRG);
    // Clearing comes first because setting records 0 and 1 would leave the third component's {12,
    // 22} in place, and that would be copied instead.
    J2KParams_ClearAttribute(crg, attr::SRG_O);
    J2KParams_SetPair(crg, attr::SRG_O, {7, 9}, 0);
    J2KParams_SetPair(crg, attr::SRG_O, {8, 6}, 1);
    J2KParamCluster target;
    J2KParams_BindRelation(target, J2KKind::CRG);
    J2KParams_CopyCluster(target, source, {2, 0, {.transpose = true}});
    // Component 2 has no offset of its own, so the last one given, {8, 6}, stands in for it,
    // transposed, as the single record.
    EXPECT_EQ(Pair(target, J2KKind::CRG, attr::SRG_O), (J2KPoint{6, 8}));
    EXPECT_EQ(J2KParams_CountRecords(Object(target, J2KKind::CRG), attr::SRG_O, kOwnValues), 1);
}

TEST(Jpeg2000Copy, ClearingTheOffsetsEmptiesThemAndMarksTheChange)
{
    J2KParamCluster cluster;
    FillSource(cluster);
    J2KParams& crg = Object(cluster, J2KKind::CRG);
    // Filling the cluster has already marked the object as changed, so the marks are cleared to
    // let the next call alone account for the flag.
    J2KParams_ClearMarks(cluster);
    J2KCrgParams_ClearOffsets(crg);
    EXPECT_EQ(J2KParams_CountRecords(crg, attr::SRG_O, kOwnValues), 0);
    EXPECT_TRUE(crg.changed);

    J2KParams_ClearMarks(cluster);
    J2KCrgParams_ClearOffsets(crg);
    EXPECT_FALSE(crg.changed) << "nothing was there to clear";
}

TEST(Jpeg2000Pattern, ItemsAreTakenOneAtATime)
{
    // Either separator, comma or bar, ends an item and stays at the front of `rest`, so whoever
    // parses on must step over it. A name without a value reads as 0, the same as one with "=0".
    const struct {
        std::string_view items;
        std::string_view name;
        int value;
        std::string_view rest;
    } kCases[] = {
        {"LRCP=0,RLCP=1", "LRCP", 0, ",RLCP=1"},
        {"RLCP=1", "RLCP", 1, ""},
        {"BYPASS=1|RESET=2", "BYPASS", 1, "|RESET=2"},
        {"WIDE=-12", "WIDE", -12, ""},
        {"NAME", "NAME", 0, ""},
        {"", "", 0, ""},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.items);
        const J2KPatternItem item = J2KPattern_ParseValue(row.items);
        EXPECT_EQ(item.name, row.name);
        EXPECT_EQ(item.value, row.value);
        EXPECT_EQ(item.rest, row.rest);
    }
}

} // namespace
} // namespace vorn::j2k
