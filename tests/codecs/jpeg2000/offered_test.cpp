// Operations that the encoder's own path does not call: the byte sink and source, small arithmetic, line and subband
// queries, parameter tests, comments and lists of marker segments.
#include "codecs/jpeg2000/base/byte_source.h"
#include "codecs/jpeg2000/codestream/marker_list.h"
#include "codecs/jpeg2000/codestream/view.h"
#include "codecs/jpeg2000/packets/packet_store.h"
#include "codecs/jpeg2000/transform/band_coder.h"
#include "tests/codecs/jpeg2000/features.h"
#include "tests/support/checkers.h"

#include <gmock/gmock.h>

namespace vorn::j2k {
namespace {

using namespace test;

TEST(Jpeg2000Offered, TheSinkCountsAndTheSourceStepsBackOverWhatItRead)
{
    std::uint8_t buffer[6] = {};
    J2KByteSink sink{buffer};
    J2KByteSink_PutU32(sink, 0x01020304);
    // Only the low 16 bits are written, high byte first, so 0xAB is dropped.
    J2KByteSink_PutU16(sink, 0xABCDEF);
    EXPECT_THAT(buffer, testing::ElementsAre(1, 2, 3, 4, 0xCD, 0xEF));
    EXPECT_EQ(J2KByteSink_Count(sink), 6);
    J2KByteSink_Reset(sink);
    // A reset sink has no buffer, and -1 tells that apart from a sink that has one but has written
    // nothing.
    EXPECT_EQ(J2KByteSink_Count(sink), -1);
    EXPECT_TRUE(sink.buffer.empty());

    J2KByteSource source;
    J2KByteSource_Init(source, buffer);
    EXPECT_EQ(J2KByteSource_GetU16(source), 0x0102);
    EXPECT_EQ(J2KByteSource_GetByte(source), 3);
    EXPECT_EQ(J2KByteSource_Position(source), 3);
    // Bytes go back in the reverse order of reading, each with the value that was read: 3 takes
    // the position from 3 to 2, and 0x0102 takes it from 2 to 0.
    J2KByteSource_UngetByte(source, 3);
    J2KByteSource_UngetU16(source, 0x0102);
    EXPECT_EQ(J2KByteSource_Position(source), 0);
    EXPECT_EQ(ResultOf([&] { J2KByteSource_UngetByte(source, 0); }), kBadStructure) << "before the first byte";
    // The byte read here is 1, so handing back 7 contradicts the buffer and is refused.
    J2KByteSource_GetByte(source);
    EXPECT_EQ(ResultOf([&] { J2KByteSource_UngetByte(source, 7); }), kBadStructure) << "not the byte read";

    J2KByteSource_Clear(source);
    EXPECT_EQ(J2KByteSource_Position(source), -1);
    EXPECT_TRUE(J2KByteSource_IsExhausted(source));
    // Reading past the end does not throw: it yields 0 and raises the overrun flag, so a caller
    // has to look at the flag to tell this from a real zero.
    EXPECT_EQ(J2KByteSource_GetByte(source), 0);
    EXPECT_TRUE(source.overrun);
}

TEST(Jpeg2000Offered, SignExtensionTakesADifferenceOneCycleDown)
{
    // The negative values above -0x8000 come out 0x10000 lower: -1 becomes -1 - 65536 = -65537.
    // The boundary -0x8000 stays, and so does 0x18001 although its bit 15 is set. A plain cast to
    // 16 bits would give -1 for the first and -0x7FFF for the last.
    const struct {
        Coord value;
        Coord extended;
    } kCases[] = {{1, 1}, {0, 0}, {-1, -65537}, {0x18001, 0x18001}, {-0x8000, -0x8000}, {-0x7FFF, -0x7FFF - 0x10000}};
    for (const auto& row : kCases)
        EXPECT_EQ(J2KUtil_SignExtend16(row.value), row.extended) << row.value;
}

TEST(Jpeg2000Offered, ALineIsReadyOnceItsArenaHoldsABlock)
{
    J2KLineArena arena;
    J2KLineBuf line = J2KLineBuf_Request(arena, 10);
    // Marking the line before the arena has reserved its memory leaves it without samples. It has
    // to be marked again after J2KLineArena_Reserve, as below.
    J2KLineBuf_MarkReady(line);
    EXPECT_EQ(J2KLineBuf_Samples32(line), nullptr);
    J2KLineArena_Reserve(arena);
    J2KLineBuf_MarkReady(line);
    EXPECT_EQ(J2KLineBuf_Samples32(line), line.Samples<std::int32_t>().data());
    // A line holds one kind of sample, so the accessor for the other width answers null even when
    // the line is ready.
    EXPECT_EQ(J2KLineBuf_Samples16(line), nullptr);
    J2KLineBuf_Clear(line);
    EXPECT_EQ(line.arena, nullptr);
    EXPECT_EQ(J2KLineBuf_Samples32(line), nullptr);
}

TEST(Jpeg2000Offered, ValueTestsInheritAndAttributesCanBeEmptied)
{
    J2KParamCluster params;
    J2KParams& main = J2KParams_BindRelation(params, J2KKind::COD);
    // The trailing 0 binds the record to tile 0. What this record does not set itself is looked up
    // in the main one, which is why the values set on main are found through tile below.
    J2KParams& tile = J2KParams_BindRelation(params, J2KKind::COD, 0);
    J2KParams_SetInt(main, attr::SPcod_DecompLevels, 3);
    J2KParams_SetPair(main, attr::Scod_ALB, {0, 1});
    EXPECT_TRUE(J2KParams_IntEquals(tile, attr::SPcod_DecompLevels, 0, 0, 3));
    EXPECT_FALSE(J2KParams_IntEquals(tile, attr::SPcod_DecompLevels, 0, 0, 4));
    // An attribute that is set nowhere equals nothing, not even 0 or false, so a false answer does
    // not mean that another value is there.
    EXPECT_FALSE(J2KParams_IntEquals(tile, attr::SGcod_Layers, 0, 0, 0)) << "unset";
    // The number before the expected value picks the field of the pair {0, 1}: field 1 is true and
    // field 0 is false.
    EXPECT_TRUE(J2KParams_BoolEquals(tile, attr::Scod_ALB, 1, true));
    EXPECT_TRUE(J2KParams_BoolEquals(tile, attr::Scod_ALB, 0, false));
    EXPECT_FALSE(J2KParams_BoolEquals(tile, attr::Srev, 0, false)) << "unset";

    J2KAttribute& appended = J2KParams_AppendAttribute(tile, attr::SPcod_XYBlock);
    EXPECT_EQ(appended.fieldCount, 2);
    EXPECT_EQ(J2KParams_FindAttribute(tile, attr::SPcod_XYBlock), &appended);
    // The tile's own 1 hides the 3 of the main record. Once its cells are freed, the attribute is
    // still in the list but has no value, and the lookup falls through to 3 again.
    J2KParams_SetInt(tile, attr::SPcod_DecompLevels, 1);
    J2KAttribute_FreeCells(tile.attributes.back()); // that of SPcod_DecompLevels, the last to be made
    EXPECT_TRUE(J2KParams_IntEquals(tile, attr::SPcod_DecompLevels, 0, 0, 3)) << "inherits again";
}

TEST(Jpeg2000Offered, MarkerCopiesKeepTheirOrderAndComeOutByKey)
{
    J2KMarkerList list;
    // The first byte of each segment is its index within the key. The stored payload starts after
    // it, so the copies can be told apart by 0xA1, 0xB1 and 0xC1.
    const std::uint8_t segments[][3] = {{1, 0xA1, 0xA2}, {0, 0xB1, 0xB2}, {0, 0xC1, 0xC2}};
    J2KMarkerList_AddCopy(list, 2, segments[0]);
    J2KMarkerList_AddCopy(list, 2, segments[1]);
    J2KMarkerList_AddCopy(list, 1, segments[2]);
    const auto firstBytes = [](const J2KMarkerList& copies) {
        std::vector<int> bytes;
        for (const J2KMarkerCopy& copy : copies)
            bytes.push_back(copy.payload[0]);
        return bytes;
    };
    // Sorted by key and then by index, not by arrival: key 1 was added last and comes first, and
    // under key 2 index 0 precedes index 1.
    EXPECT_THAT(firstBytes(list), testing::ElementsAre(0xC1, 0xB1, 0xA1));
    // Removal hands the matching copies over in their order and leaves the rest in the list.
    EXPECT_THAT(firstBytes(J2KList_RemoveByKey(list, 2)), testing::ElementsAre(0xB1, 0xA1));
    EXPECT_THAT(firstBytes(list), testing::ElementsAre(0xC1));
    EXPECT_EQ(ResultOf([&] { J2KMarkerList_AddCopy(list, 0, {}); }), kBadStructure) << "without its Z index";
    J2KMarkerList_Free(list);
    EXPECT_TRUE(list.empty());
}

TEST(Jpeg2000Offered, ACommentStartsAsEmptyTextAndTakesAPayload)
{
    // Each field starts with something other than its initial value, so a field that Init left
    // alone would show.
    J2KComment comment{.rcom = J2KComment::kBinary, .text = "old", .position = 9};
    J2KComment_Init(comment);
    EXPECT_EQ(comment.rcom, J2KComment::kLatinText);
    EXPECT_EQ(comment.text, "");
    EXPECT_EQ(comment.position, 0);
    const std::uint8_t payload[] = {0, 0x7F};
    J2KByteList_Init(comment, payload, J2KComment::kBinary);
    EXPECT_EQ(comment.rcom, J2KComment::kBinary);
    // The length is given because the payload starts with a zero byte, at which a string built
    // from the bare literal would end.
    EXPECT_EQ(comment.text, std::string("\0\x7F", 2));
}

TEST(Jpeg2000Offered, AChainTakesAChunkForEvery28BytesAndReadsAcrossThem)
{
    // One byte more than two full chunks, which is the smallest size that needs a third.
    std::array<std::uint8_t, 2 * J2KCodeBuffer::kPayload + 1> bytes;
    // Neighbouring bytes differ by 3, so a read that is off by one place across a chunk boundary
    // fails.
    for (std::size_t at = 0; at < bytes.size(); ++at)
        bytes[at] = static_cast<std::uint8_t>(3 * at + 1);
    J2KBufServer server;
    {
        // The chain lives in an inner scope so that its destructor has run before the last count,
        // while the server it returns its chunks to still exists.
        J2KChunkChain chain(server);
        chain.Append(ByteSpan(bytes).first(J2KCodeBuffer::kPayload));
        EXPECT_EQ(server.inUse, 1U) << "exactly one chunk's worth";
        chain.Append(ByteSpan(bytes).subspan(J2KCodeBuffer::kPayload));
        EXPECT_EQ(server.inUse, 3U);
        for (std::size_t at = 0; at < bytes.size(); ++at)
            EXPECT_EQ(J2KChunkChain_GetByte(chain, at), bytes[at]) << at;
    }
    EXPECT_EQ(server.inUse, 0U) << "the chain gives its chunks back";
}

// PLT lengths of two precincts of three layers each: 200 (0x81 0x48), 5, 1 and 127, 128 (0x81 0x00), 0.
TEST(Jpeg2000Offered, PacketLengthsAreSummedPrecinctByPrecinctWhereTheLayersFollowEachOther)
{
    // Each byte carries 7 bits, and a set top bit means that more follow: 0x81 0x48 is 1 * 128 +
    // 72 = 200. The first precinct's third length opens the second segment, so a sum has to carry
    // over from one segment to the next.
    const std::uint8_t first[] = {0x81, 0x48, 0x05};
    const std::uint8_t second[] = {0x01, 0x7F, 0x81, 0x00, 0x00};
    J2KParamCluster params;
    J2KParams& cod = J2KParams_BindRelation(params, J2KKind::COD);
    J2KParams& poc = J2KParams_BindRelation(params, J2KKind::POC);
    J2KParams_SetInt(cod, attr::SGcod_Layers, 3);
    J2KBufServer server;

    // In RPCL the layers vary fastest, so the packets of a precinct lie together and one offset
    // finds them. In LRCP the layers vary slowest, and those packets are scattered over the
    // tile-part.
    for (const int order : {kRPCL, kLRCP}) {
        J2KParams_SetInt(cod, attr::SGcod_Porder, order);
        J2KPacketStore store;
        J2KPacketStore_Init(store, server);
        // The tile-part starts at 1000 and its 461 bytes are exactly the two precincts: 200 + 5 +
        // 1 = 206 and 127 + 128 + 0 = 255. The second precinct therefore starts at 1206, and
        // nothing is left for a third.
        J2KPacketStore_BeginTilePart(store, 461, 1000, cod, poc, true);
        J2KPacketStore_Append(store, first, cod, poc);
        J2KPacketStore_Append(store, second, cod, poc);
        if (order == kLRCP) {
            EXPECT_EQ(J2KPacketStore_Next(store), 0) << "layers apart: nothing stored";
            continue;
        }
        EXPECT_EQ(J2KPacketStore_Next(store), 1000);
        EXPECT_EQ(J2KPacketStore_Next(store), 1000 + 206);
        EXPECT_EQ(J2KPacketStore_Next(store), -1) << "the tile-part is covered";
        EXPECT_EQ(store.count, 2);

        // With the layer count changed from 3 to 2, another tile-part is refused and the store
        // answers 0 from then on. The count is put back afterwards because the next order uses the
        // same parameters.
        J2KParams_SetInt(cod, attr::SGcod_Layers, 2);
        EXPECT_EQ(ResultOf([&] { J2KPacketStore_BeginTilePart(store, 10, 2000, cod, poc, true); }), kBadStructure);
        EXPECT_EQ(J2KPacketStore_Next(store), 0);
        J2KParams_SetInt(cod, attr::SGcod_Layers, 3);
    }
    EXPECT_EQ(server.inUse, 0U) << "every chunk went back";
}

// A tile just opened, of a colour frame whose first component has a region of interest.
struct OpenTile {
    // The codestream is set up on the memory of output, and tile points to a tile opened in that
    // codestream. Members are destroyed in reverse order, so the codestream goes before its
    // buffer. Output must not be resized after the setup.
    Bytes output;
    std::unique_ptr<J2KCodestream> codestream;
    J2KTile* tile = nullptr;

    OpenTile(double ratio, J2KOrientation orientation, J2KPoint blockSize = {64, 64})
    {
        const Frame frame(Photograph(101, 75, 3), ratio);
        output.resize(frame.desc.Capacity);
        // These settings go in through the hook during setup, ahead of the opening of the tile.
        // The shift of 5 is the difference that the magnitude-bit queries look for in component 0.
        codestream = J2KFrame_SetUp(frame.desc, output.data(), {.coding = [orientation, blockSize](J2KCodestream& c) {
                                        c.orientation = orientation;
                                        J2KParams_SetInt(First(c, J2KKind::RGN), attr::Srgn_Shift, 5);
                                        J2KParams_SetPair(Main(c, J2KKind::COD), attr::SPcod_XYBlock, blockSize);
                                    }});
        tile = J2KCodestream_OpenTile(*codestream, {0, 0});
    }

    const J2KSubband& Band(int component, int resolution, J2KBand band) const
    {
        const J2KResolution& level = tile->components[component].resolutions[resolution];
        // Bands are found by their distance from the level's first one: LL is at index 0 of the
        // lowest resolution, and HL is at index 0 of the higher ones.
        return level.subbands[band - level.subbands[0].band];
    }
};

TEST(Jpeg2000Offered, SubbandAndTileQueriesAnswerForTheTileOpened)
{
    const OpenTile lossless(kLossless, {});
    EXPECT_TRUE(J2KTile_UsesColourTransform(*lossless.tile));
    EXPECT_EQ(J2KTileComp_GetWorkingPrecision(lossless.tile->components[0]), 8 + 4 + 1);
    const J2KSubband& reversible = lossless.Band(0, 2, kHH);
    EXPECT_TRUE(J2KSubband_IsReversible(reversible));
    EXPECT_EQ(J2KSubband_GetStep(reversible), 0);
    // Component 0 has the region-of-interest shift, so 5 bits are added; component 1 has none, and
    // both queries agree.
    EXPECT_EQ(J2KSubband_GetShiftedMagnitudeBits(reversible), J2KSubband_GetMagnitudeBits(reversible) + 5);
    EXPECT_EQ(J2KSubband_GetShiftedMagnitudeBits(lossless.Band(1, 2, kHH)),
              J2KSubband_GetMagnitudeBits(lossless.Band(1, 2, kHH)));
    // The new view acts on the tile that is already open: the query that answered true above now
    // answers false.
    J2KCodestream_SetView(*lossless.codestream, 1, 0, 0, 0);
    EXPECT_FALSE(J2KTile_UsesColourTransform(*lossless.tile));

    const OpenTile lossy(10, {});
    EXPECT_EQ(J2KTileComp_GetWorkingPrecision(lossy.tile->components[0]), 8 + 8);
    const J2KSubband& lowest = lossy.Band(0, 0, kLL);
    EXPECT_FALSE(J2KSubband_IsReversible(lowest));
    EXPECT_NEAR(J2KSubband_GetStep(lowest), 0.000488, 0.000001);
    // The steps differ by a power of two, which floating point scales without rounding, so the
    // comparison can be exact.
    EXPECT_EQ(J2KSubband_GetStep(lossy.Band(0, 2, kHL)), 2 * J2KSubband_GetStep(lowest)) << "derived, one level up";
}

TEST(Jpeg2000Offered, OrientedQueriesTurnBandsAndRegions)
{
    const OpenTile transposed(kLossless, {.transpose = true});
    const J2KResolution& resolution = transposed.tile->components[0].resolutions[3];
    EXPECT_EQ(J2KRegion_GetOriented(resolution), transposed.codestream->orientation.Transposed(resolution.region));
    // Transposing swaps rows with columns, so HL and LH change places while LL and HH stay what
    // they are.
    const J2KBand kOriented[][2] = {{kLL, kLL}, {kHL, kLH}, {kLH, kHL}, {kHH, kHH}};
    for (const auto& [band, oriented] : kOriented) {
        const J2KSubband& subband = transposed.Band(0, band == kLL ? 0 : 3, band);
        EXPECT_EQ(J2KSubband_GetOrientedBand(subband), oriented) << band;
    }

    // High-pass sample n stands at 2n + 1 of its resolution, so a mirror takes it to -n - 1.
    const OpenTile mirrored(kLossless, {.horizontalMirror = true});
    for (const J2KBand band : {kHL, kLH}) {
        const J2KSubband& subband = mirrored.Band(0, 3, band);
        const J2KRect& visible = subband.visible;
        // HL is high-pass across and LH is not. For 10 columns from 0, HL maps 0..9 to -1..-10 and
        // starts at 1 - 0 - 10 - 1 = -10, while LH maps them to 0..-9 and starts at -9. Points
        // list y before x.
        const Coord highPass = band == kHL;
        EXPECT_EQ(J2KSubband_GetVisibleRegionOriented(subband),
                  (J2KRect{{visible.start.y, 1 - visible.start.x - visible.size.x - highPass}, visible.size}))
            << band;
    }
}

// Two rows of code-blocks with the same samples: they are coded alike, and their passes measure alike where the band
// keeps the fraction below its planes in both rows or in neither. A band without a region-of-interest shift keeps it
// in its first row alone; one with a shift keeps it in none.
TEST(Jpeg2000Offered, ABandWithoutARegionShiftKeepsItsFractionInItsFirstRowOfBlocksAlone)
{
    constexpr Coord kBlock = 8;
    const OpenTile lossy(10, {}, {kBlock, kBlock});
    // Component 0 has the region shift from OpenTile and component 1 has none.
    for (const int component : {0, 1}) {
        const J2KSubband& band = lossy.Band(component, 5, kHH);
        ASSERT_GE(band.region.size.y, 2 * kBlock);
        J2KWorkspace workspace;
        J2KBandCoder coder(band, workspace, 1);
        // The line has to be requested before the arena reserves its block, since it has no
        // samples until then.
        const J2KLineBuf line = J2KLineBuf_Request(workspace.arena, band.region.size.x);
        J2KLineArena_Reserve(workspace.arena);
        for (Coord y = 0; y < 2 * kBlock; ++y) {
            std::span<float> samples = line.Samples<float>();
            for (std::size_t x = 0; x < samples.size(); ++x)
                samples[x] = float((y % kBlock * 37 + Coord(x) * 11) % 29) / 97 - 0.15F;
            J2KBlockCoder_PushLine(coder, line);
        }
        const J2KResolution& resolution = *band.resolution;
        const J2KPrecinctBand& part = resolution.slots[0].precinct->bands[kHH - kHL];
        const std::vector<J2KPass>& first = part.blocks[0].passes;
        // Blocks are stored row by row, so the index blockRange.size.x is the first block of the
        // second row, right below block 0.
        const std::vector<J2KPass>& second = part.blocks[part.blockRange.size.x].passes;
        // Two empty lists would be equal and would prove nothing.
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t pass = 0; pass < first.size(); ++pass)
            EXPECT_EQ(first[pass].length, second[pass].length) << pass;
        // The lengths have been found equal, so a difference here comes from what else a pass
        // records. It is expected for component 1 only.
        EXPECT_EQ(first == second, component == 0) << "component " << component;
    }
}

} // namespace
} // namespace vorn::j2k
