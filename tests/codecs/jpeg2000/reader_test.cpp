// The reading side, on streams that OpenJPEG wrote with each of its options, on our own, and on damaged ones.
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/codestream/view.h"
#include "codecs/jpeg2000/reader/codestream_reader.h"
#include "codecs/jpeg2000/reader/marker_reader.h"
#include "codecs/jpeg2000/transform/kernel.h"
#include "tests/codecs/jpeg2000/decoders.h"

#include <gmock/gmock.h>

#include <numeric>

namespace vorn::j2k {
namespace {

using namespace test;

// Throws when the object is absent, so a missing marker segment fails the test with a message
// instead of dereferencing null. The default arguments ask for the main header's object for every
// component. The object belongs to the reading, which has to outlive the reference.
J2KParams& Object(const J2KReading& reading, J2KKind kind, int tile = kMainHeader, int component = kEveryComponent,
                  int instance = 0)
{
    J2KParams* object = J2KParams_Find(reading.codestream->params, kind, tile, component, instance);
    if (!object)
        throw std::runtime_error("the reading lacks an object");
    return *object;
}

// A value that is not set comes back as -1, which matches none of the non-negative numbers the
// tests expect. Flags read this way compare as 0 or 1.
int Int(const J2KReading& reading, const J2KAttributeSpec& name, int record = 0, int field = 0)
{
    return J2KParams_GetInt(Object(reading, name.kind), name, record, field).value_or(-1);
}

J2KReading Read(const Bytes& stream)
{
    J2KReading reading;
    // With the last argument true, a stream that stops short is a failure; without it, such a
    // stream may succeed with its ended flag false, as the test of cut streams shows.
    const J2KResult result = J2KCodestream_Read(stream, reading, true);
    if (result != kSuccess)
        throw std::runtime_error("the reader failed with " + std::to_string(result));
    return reading;
}

// The lengths that PLT segments list: 7 bits to a byte, the last byte of each with bit 7 clear.
std::int64_t SumOfPacketLengths(const std::vector<ByteSpan>& segments)
{
    std::int64_t sum = 0;
    // Declared outside both loops, so a length whose bytes are split between two segments carries
    // on into the next one. The bytes 0x81 0x05 give 1, then 1 << 7 | 5 = 133, which is added
    // because bit 7 of the second byte is clear.
    std::int64_t length = 0;
    for (const ByteSpan segment : segments) {
        for (const std::uint8_t byte : segment) {
            length = length << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                sum += length;
                length = 0;
            }
        }
    }
    return sum;
}

TEST(Jpeg2000Reader, ReadsOpenJpegsTilesAndTileParts)
{
    // The bodies of the tile-parts point into this buffer, so it is a named variable that lives as
    // long as the reading.
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-t 48,40 -TP R -PLT -TLM -n 4");
    const J2KReading reading = Read(stream);
    EXPECT_TRUE(reading.ended);
    // Pairs are stored vertical first, while the encoder's options put the horizontal value first:
    // 48,40 arrives as 40 in field 0 and 48 in field 1.
    EXPECT_EQ(Int(reading, attr::XYTsiz, 0, 0), 40);
    EXPECT_EQ(Int(reading, attr::XYTsiz, 0, 1), 48);
    EXPECT_EQ(Int(reading, attr::SPcod_DecompLevels), 3);
    // A width of 133 needs three tiles of 48, and there are three rows of them. Four resolutions
    // with a tile-part for each make 9 * 4 = 36.
    ASSERT_EQ(reading.tileParts.size(), 9u * 4);
    for (std::size_t index = 0; index < reading.tileParts.size(); ++index) {
        const J2KTilePart& part = reading.tileParts[index];
        // The encoder finishes one tile before it starts the next, so tile-part 5 is part 1 of
        // tile 1.
        EXPECT_EQ(part.tile, int(index / 4));
        EXPECT_EQ(part.index, int(index % 4));
        // The listed lengths cover the packets alone. Equality shows that the body starts right
        // after the tile-part's header and stops at its last packet.
        EXPECT_EQ(SumOfPacketLengths(part.packetLengths), std::ssize(part.body)) << index;
    }
    // After the last body only the end marker remains. Comparing addresses also shows that the
    // body is a view of the stream and not a copy.
    EXPECT_EQ(reading.tileParts.back().body.data() + reading.tileParts.back().body.size() + kMarkerSize,
              stream.data() + stream.size());
}

TEST(Jpeg2000Reader, ReadsOpenJpegsCodingParameters)
{
    // The stream is a temporary that is gone after this statement, so only parameters may be
    // looked at below, not the bodies of tile-parts.
    const J2KReading reading = Read(EncodeWithOpenJpeg(
        OddSizedPicture(), "-c [64,64],[32,32],[16,16] -p RPCL -SOP -EPH -n 3 -b 16,32 -M 63 -I -r 10"));
    const J2KParams& cod = Object(reading, J2KKind::COD);
    EXPECT_EQ(J2KParams_GetInt(cod, attr::SGcod_Porder), kRPCL);
    EXPECT_EQ(J2KParams_GetBool(cod, attr::Scod_SOP), true);
    EXPECT_EQ(J2KParams_GetBool(cod, attr::Scod_EPH), true);
    EXPECT_EQ(J2KParams_GetBool(cod, attr::SGcod_ColorTrans), true);
    EXPECT_EQ(J2KParams_GetInt(cod, attr::SPcod_ACModes), 63);
    // The option gives the width, 16, before the height, 32; the pair holds the height first.
    EXPECT_EQ(J2KParams_GetPair(cod, attr::SPcod_XYBlock), (J2KPoint{32, 16}));
    EXPECT_EQ(J2KParams_GetBool(cod, attr::Srev), false);
    EXPECT_EQ(J2KParams_GetInt(cod, attr::SPcod_Wavelet), kWavelet97);
    // Three resolutions, the top one first.
    EXPECT_EQ(J2KParams_GetInt(cod, attr::SPcod_DecompLevels), 2);
    const J2KPoint precincts[] = {{64, 64}, {32, 32}, {16, 16}};
    for (int record = 0; record < 3; ++record)
        EXPECT_EQ(J2KParams_GetPair(cod, attr::SPcod_Precincts, record), precincts[record]) << record;

    const J2KParams& qcd = Object(reading, J2KKind::QCD);
    // Two levels have 1 + 3 * 2 = 7 subbands: the lowest one and three for each level. Each has a
    // step size of its own.
    EXPECT_EQ(J2KParams_CountRecords(qcd, attr::Sqcd_S, kOwnValues), 7);
    EXPECT_EQ(J2KParams_GetBool(qcd, attr::Sqcd_D), false);
    // A missing step size becomes 0 and fails the comparison.
    EXPECT_GT(J2KParams_GetFloat(qcd, attr::Sqcd_S).value_or(0), 0);
}

TEST(Jpeg2000Reader, ReadsTheChangesOfProgressionAndTheRegion)
{
    const J2KReading reading =
        Read(EncodeWithOpenJpeg(OddSizedPicture(), "-POC T1=0,0,1,3,3,LRCP/T1=3,0,1,6,3,CPRL -ROI c=1,U=4"));
    // The fields keep the order of the option: first resolution, first component, end of layers,
    // end of resolutions, end of components, then the order. The ends are exclusive, so the first
    // record covers resolutions 0 to 2 and the second goes on from 3.
    const int expected[][kProgressionFields] = {{0, 0, 1, 3, 3, kLRCP}, {3, 0, 1, 6, 3, kCPRL}};
    bool found = false;
    // Going through the whole list finds the object whether it belongs to the main header or to a
    // tile.
    for (J2KParams* poc : J2KParams_List(reading.codestream->params)) {
        if (poc->kind != J2KKind::POC || !poc->emitted)
            continue;
        found = true;
        for (int record = 0; record < 2; ++record) {
            for (int field = 0; field < kProgressionFields; ++field)
                EXPECT_EQ(J2KParams_GetInt(*poc, attr::LPOC_O, record, field, kOwnValues), expected[record][field]);
        }
    }
    // The expectations above sit inside the loop, so without this check a reading that has no such
    // object would pass.
    EXPECT_TRUE(found);
    // The region's shift is bound to component 1 alone, so the lookup has to name that component.
    EXPECT_EQ(J2KParams_GetInt(Object(reading, J2KKind::RGN, kMainHeader, 1), attr::Srgn_Shift), 4);
}

// The view queries answer from what was read.
TEST(Jpeg2000Reader, TheViewDescribesTheImageAndItsTiles)
{
    Image grey(90, 70, 1, 8);
    const J2KReading reading = Read(EncodeWithOpenJpeg(grey, "-d 11,7 -T 3,2 -t 32,32"));
    J2KCodestream& codestream = *reading.codestream;
    // The image starts at row 7 and column 11 and ends before row 77 and column 101.
    EXPECT_EQ(J2KCodestream_GetRegion(codestream, kCanvas), (J2KRect{{7, 11}, {70, 90}}));
    // Tiles are counted from their own origin, row 2 and column 3: 75 rows need three tiles of 32
    // and 98 columns need four.
    EXPECT_EQ(J2KCodestream_GetTileRange(codestream).size, (J2KPoint{3, 4}));
    // The first tile spans rows 2 to 34 and columns 3 to 35, ends excluded. Cut to the image, it
    // keeps 34 - 7 = 27 rows and 35 - 11 = 24 columns.
    EXPECT_EQ(J2KCodestream_GetTileRegion(codestream, 0, {0, 0}), (J2KRect{{7, 11}, {27, 24}}));
    EXPECT_EQ(J2KCodestream_FindTile(codestream, 0, {40, 40}), (J2KPoint{1, 1}));
    // A point outside the image has no tile.
    EXPECT_EQ(J2KCodestream_FindTile(codestream, 0, {0, 0}), std::nullopt);
    EXPECT_EQ(J2KCodestream_GetSubsampling(codestream, 0), (J2KPoint{1, 1}));
    EXPECT_EQ(J2KCodestream_GetPrecision(codestream, 0), 8);
    EXPECT_FALSE(J2KCodestream_GetSigned(codestream, 0));
}

// The view narrows what the queries see, and the orientation puts their answers in the caller's frame: here the
// caller's rows are the code stream's columns, and its horizontal axis runs against the code stream's vertical one.
TEST(Jpeg2000Reader, TheViewAnswersInTheCallersFrame)
{
    const Bytes stream = EncodeWithOpenJpeg(Image(90, 70, 3, 8), "-d 11,7 -T 3,2 -t 32,32");
    J2KReading reading = Read(stream);
    J2KCodestream& codestream = *reading.codestream;
    const J2KRect image{{7, 11}, {70, 90}};

    // Zero for the count, the levels or the layers sets no limit. A count of 5 from component 2 is
    // cut to the one component left. The window from row 10 with 100 rows is cut at row 77, which
    // leaves 67; one that misses the image gives an empty region at the image's start.
    const struct {
        int first, count, levels, layers;
        std::optional<J2KRect> window;
        J2KView view;
    } views[] = {
        {0, 0, 0, 0, {}, {image, 0, 3, 0, kMaxLayers}},
        {2, 5, 1, 4, {}, {image, 2, 1, 1, 4}},
        {1, 1, 0, 2, J2KRect{{10, 20}, {100, 10}}, {{{10, 20}, {67, 10}}, 1, 1, 0, 2}},
        {0, 0, 0, 0, J2KRect{{0, 0}, {5, 5}}, {{{7, 11}, {0, 0}}, 0, 3, 0, kMaxLayers}},
    };
    for (const auto& [first, count, levels, layers, window, view] : views) {
        J2KCodestream_SetView(codestream, first, count, levels, layers, window);
        EXPECT_EQ(codestream.view.region, view.region);
        EXPECT_EQ(std::tie(codestream.view.firstComponent, codestream.view.componentCount,
                           codestream.view.discardedLevels, codestream.view.layerLimit),
                  std::tie(view.firstComponent, view.componentCount, view.discardedLevels, view.layerLimit));
    }

    // One level discarded: starts and ends are divided with the ceiling.
    J2KCodestream_SetView(codestream, 0, 0, 1, 0, {});
    // Rows 7 to 77 become 4 to 39, and columns 11 to 101 become 6 to 51, hence sizes 35 and 45.
    // The call above gave no window, so the one from the table no longer applies.
    EXPECT_EQ(J2KCodestream_GetRegion(codestream, kReducedCanvas), (J2KRect{{4, 6}, {35, 45}}));
    EXPECT_EQ(J2KCodestream_GetRegion(codestream, kCanvas), image);
    codestream.components[1].subsampling = {1, 2};
    // Columns are now divided by 2 for the level and by 2 for the subsampling: 11 / 4 rounds up to
    // 3 and 101 / 4 to 26, a width of 23.
    EXPECT_EQ(J2KCodestream_GetRegion(codestream, 1), (J2KRect{{4, 3}, {35, 23}}));

    codestream.orientation = {.transpose = true, .horizontalMirror = true};
    // One level is still discarded, which doubles {1, 2} to {2, 4}; the transposition then swaps
    // the two.
    EXPECT_EQ(J2KCodestream_GetSubsampling(codestream, 1), (J2KPoint{4, 2}));
    J2KCodestream_SetView(codestream, 0, 0, 0, 0, {});
    // Columns 11 to 100 become the caller's rows. Rows 7 to 76 become columns -76 to -7, so the
    // start is the negated last row and not the negated first.
    EXPECT_EQ(J2KCodestream_GetRegion(codestream, kCanvas), (J2KRect{{11, -76}, {90, 70}}));
    EXPECT_EQ(J2KCodestream_MapComponentRegion(codestream, 0, J2KCodestream_GetRegion(codestream, 0)), image);
    // The code stream's sample (40, 70) lies in its tile (1, 2), which the caller calls (2, -1).
    EXPECT_EQ(J2KCodestream_FindTile(codestream, 0, {70, -40}), (J2KPoint{2, -1}));
    // Tile (1, 2) covers rows 34 to 65 and columns 67 to 98, so the caller sees it start at row 67
    // and column -65.
    EXPECT_EQ(J2KCodestream_GetTileRegion(codestream, 0, {2, -1}), (J2KRect{{67, -65}, {32, 32}}));
    EXPECT_EQ(J2KCodestream_FindTile(codestream, 0, {70, 40}), std::nullopt);
}

// The registration offsets and the smallest level count are taken once, from the values of the first query.
TEST(Jpeg2000Reader, TheViewKeepsWhatItFoundFirst)
{
    const Bytes stream = EncodeWithOpenJpeg(Image(70, 60, 3, 8), "");
    // This reading is separate from the one below, because its query would settle the offsets
    // before the test has set them.
    J2KReading plain = Read(stream);
    EXPECT_EQ(J2KCodestream_GetRegistrationOffset(*plain.codestream, 2, {3, 8}), (J2KPoint{0, 0}));

    J2KReading reading = Read(stream);
    J2KCodestream& codestream = *reading.codestream;
    J2KParams& crg = Object(reading, J2KKind::CRG);
    J2KParams_SetFloat(crg, attr::SRG_O, 0.5f, 1, 0);
    J2KParams_SetFloat(crg, attr::SRG_O, 0.25f, 1, 1);
    // The offsets are fractions of the given scale, rounded: 0.5 * 3 = 1.5 gives 2, and 0.25 * 8
    // gives 2.
    EXPECT_EQ(J2KCodestream_GetRegistrationOffset(codestream, 1, {3, 8}), (J2KPoint{2, 2}));
    J2KParams_SetFloat(crg, attr::SRG_O, 1.0f, 1, 0);
    codestream.orientation = {.transpose = true, .horizontalMirror = true};
    // The scale is in the caller's frame too. Its vertical 3 goes with the horizontal 0.25, and
    // 0.75 rounds to 1; its horizontal 8 goes with the vertical 0.5, giving 4, negated by the
    // mirror. The value of 1.0 set in between would have given -8.
    EXPECT_EQ(J2KCodestream_GetRegistrationOffset(codestream, 1, {3, 8}), (J2KPoint{1, -4}));

    EXPECT_EQ(J2KCodestream_GetMinLevels(codestream), 5);
    J2KParams_SetInt(Object(reading, J2KKind::COD), attr::SPcod_DecompLevels, 2);
    EXPECT_EQ(J2KCodestream_GetMinLevels(codestream), 5);

    EXPECT_EQ(J2KCodestream_GetPosition(codestream), std::ssize(stream));
    // The stream's own comment is text; ours come after it, in the order they were added.
    J2KComment& binary = J2KCodestream_AddComment(codestream);
    // The reference has to stay valid when another comment is added, since its address is compared
    // below.
    binary.rcom = J2KComment::kBinary;
    J2KCodestream_AddComment(codestream).rcom = J2KComment::kBinary;
    EXPECT_EQ(J2KCodestream_FindComment(codestream, J2KComment::kBinary), &binary);
    EXPECT_EQ(J2KCodestream_FindComment(codestream, J2KComment::kLatinText), &codestream.comments.front());
    EXPECT_EQ(J2KCodestream_FindComment(codestream, 7), nullptr);
}

TEST(Jpeg2000Reader, ReadsBackWhatWeWrite)
{
    for (const double ratio : {kLossless, 10.0}) {
        const Frame frame(OddSizedPicture(), ratio);
        const J2KReading reading = Read(frame.Compress());
        EXPECT_EQ(Int(reading, attr::Csiz), 3);
        EXPECT_EQ(Int(reading, attr::XYsiz, 0, 1), 133);
        EXPECT_EQ(Int(reading, attr::Ssiz_value, 2), 8);
        EXPECT_EQ(Int(reading, attr::SPcod_DecompLevels), 5);
        // A missing value would be -1 and fail for both ratios.
        EXPECT_EQ(Int(reading, attr::Srev), ratio == kLossless);
        EXPECT_EQ(Int(reading, attr::Sqcd_G), 2);
        EXPECT_THAT(reading.tileParts, testing::SizeIs(1));
    }
}

TEST(Jpeg2000Reader, RefusesDamageWithItsCodeAndNeverReadsPastTheEnd)
{
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-t 64,64 -SOP");
    // Changes one byte in a fresh copy, so that each case has a single fault and the original
    // stays whole.
    const auto damaged = [&](std::size_t at, std::uint8_t value) {
        Bytes copy = stream;
        copy.at(at) = value;
        return copy;
    };
    // The SIZ marker follows the two-byte start marker. Counted from it, the length is at 2, Rsiz
    // at 4, Xsiz at 6 and the component count at 38, each with its high byte first.
    constexpr std::size_t kSiz = 2;
    const Bytes sotMarker = {0xFF, 0x90};
    // From the SOT marker, the low byte of the tile index is at 5 and the tile-part number at 10.
    // The picture has fewer than ten tiles of 64x64, so index 9 does not exist.
    const auto kFirstSot =
        std::size_t(std::search(stream.begin(), stream.end(), sotMarker.begin(), sotMarker.end()) - stream.begin());
    J2KReading reading;
    const struct {
        Bytes bytes;
        J2KResult result;
    } cases[] = {
        {damaged(1, 0x50), kNotACodestream},           {damaged(kSiz + 1, 0x52), kUnreadable}, // COD in place of SIZ
        {damaged(kSiz + 5, 0x04), kUnreadable},                                                // Rsiz 4
        {damaged(kSiz + 39, 0), kUnreadable},                                                  // no components
        {damaged(kSiz + 6, 0xFF), kUnreadable},                                                // Xsiz beyond 2^31
        {damaged(kFirstSot + 5, 0x09), kBadParameter}, // a tile that is not there
        {damaged(kFirstSot + 10, 1), kBadParameter},   // the first tile-part numbered 1
    };
    // One reading serves all the cases, so each call also has to cope with what a failed one left
    // behind.
    for (const auto& [bytes, result] : cases)
        EXPECT_EQ(J2KCodestream_Read(bytes, reading), result);

    // Every cut is either refused or read as far as it goes, under ASan never past it.
    for (std::size_t size = 0; size < stream.size(); size += 7) {
        // A copy with an allocation of its own size, not a span of the stream, lets ASan notice a
        // read past the cut.
        const Bytes cut(stream.begin(), stream.begin() + std::ptrdiff_t(size));
        const J2KResult result = J2KCodestream_Read(cut, reading);
        // Failures are negative. A cut that is accepted has lost at least the end marker, so it
        // may not claim to have ended.
        EXPECT_TRUE(result < 0 || (result == kSuccess && !reading.ended)) << size;
        EXPECT_NE(J2KCodestream_Read(cut, reading, true), kSuccess) << size;
    }
}

// 1x1 tiles: more than a stream of a few kilobytes could hold the headers of.
TEST(Jpeg2000Reader, RefusesToSetUpMoreTilesThanTheBytesCouldDescribe)
{
    Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-t 64,64 -r 200");
    // The premise of the test: at one tile for each sample position, the picture has far more
    // tiles than the stream has bytes.
    ASSERT_LT(stream.size(), 4000u);
    // Skips the start marker, the SIZ marker with its length, Rsiz and five fields of four bytes,
    // then steps back one: offset 27, the last byte of the tile width. The tile height ends four
    // bytes later.
    constexpr std::size_t kTileWidthLow = 2 + 4 + 2 + 4 * 5 - 1;
    // A size of 64 fits in the low byte, so changing that byte alone makes it 1.
    stream.at(kTileWidthLow) = stream.at(kTileWidthLow + 4) = 1;
    J2KReading reading;
    EXPECT_EQ(J2KCodestream_Read(stream, reading), kOutOfMemory);
}

TEST(Jpeg2000Reader, MarkerReadersTakeOnlyWholeSegments)
{
    J2KParamCluster cluster;
    J2KParams& siz = cluster.Root();
    // The payload starts after the marker and length: 36 bytes of fixed fields, ending in a count
    // of one component, then three bytes for it. The 7 stands for 8 bits unsigned.
    const Bytes sizPayload = {0, 0, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7, 1, 1};
    EXPECT_TRUE(J2KSizParams_Read(siz, kSIZ, sizPayload, 0));
    Bytes longer = sizPayload;
    // One component allows exactly three bytes at the end, so two more make the length disagree
    // with the count.
    longer.insert(longer.end(), {0, 0});
    EXPECT_FALSE(J2KSizParams_Read(siz, kSIZ, longer, 0));
    EXPECT_FALSE(J2KSizParams_Read(siz, kSIZ, ByteSpan(sizPayload).first(20), 0));
    EXPECT_FALSE(J2KSizParams_Read(siz, kCOD, sizPayload, 0));

    J2KParams& cod = J2KParams_BindRelation(cluster, J2KKind::COD);
    // The block sizes are stored as exponents less 2, so 4 means 2^(4 + 2) = 64. The final 1
    // selects the reversible wavelet.
    const Bytes codPayload = {0, 0, 0, 1, 0, 5, 4, 4, 0, 1};
    EXPECT_TRUE(J2KCodParams_Read(cod, kCOD, codPayload, 0));
    EXPECT_EQ(J2KParams_GetPair(cod, attr::SPcod_XYBlock), (J2KPoint{64, 64}));
    EXPECT_EQ(J2KParams_GetBool(cod, attr::Srev), true);
    Bytes anchored = codPayload;
    anchored[0] = 0x08;
    EXPECT_FALSE(J2KCodParams_Read(cod, kCOD, anchored, 0));
    EXPECT_FALSE(J2KCodParams_Read(cod, kCOD, codPayload, 1));

    J2KParams& coc = J2KParams_BindRelation(cluster, J2KKind::COD, kMainHeader, 0);
    // The first byte is the component's index, which takes a single byte when there are fewer than
    // 257 components. It has to match the component the object was bound to.
    EXPECT_TRUE(J2KCodParams_Read(coc, kCOC, Bytes{0, 0, 2, 4, 4, 0, 0}, 0));
    EXPECT_FALSE(J2KCodParams_Read(coc, kCOC, Bytes{1, 0, 2, 4, 4, 0, 0}, 0)); // another component's

    J2KParams& crg = J2KParams_BindRelation(cluster, J2KKind::CRG);
    // Offsets are in units of 1/65536, horizontal first: 0x8000 is 0.5 and 0x4000 is 0.25. The
    // fields are vertical first, so 0.5 ends up in field 1.
    EXPECT_TRUE(J2KCrgParams_Read(crg, kCRG, Bytes{0x80, 0, 0x40, 0}, 0));
    EXPECT_EQ(J2KParams_GetFloat(crg, attr::SRG_O, 0, 1), 0.5F);
    EXPECT_EQ(J2KParams_GetFloat(crg, attr::SRG_O, 0, 0), 0.25F);
}

} // namespace
} // namespace vorn::j2k
