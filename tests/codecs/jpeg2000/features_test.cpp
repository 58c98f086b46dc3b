// What the public entry never selects, set through the frame driver's adjustments and judged by OpenJPEG.
#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/codestream/view.h"
#include "codecs/jpeg2000/frame_driver.h"
#include "codecs/jpeg2000/reader/packet_reader.h"
#include "tests/codecs/jpeg2000/decoders.h"
#include "tests/codecs/jpeg2000/features.h"

#include <gmock/gmock.h>

#include <map>
#include <set>

namespace vorn::j2k {
namespace {

using namespace test;

class Jpeg2000Feature : public testing::TestWithParam<Feature> {};

INSTANTIATE_TEST_SUITE_P(Streams, Jpeg2000Feature, testing::ValuesIn(Features()),
                         [](const auto& test) { return test.param.name; });

// A marker segment's position and its payload.
struct Segment {
    std::size_t at;
    int marker;
    ByteSpan payload;
};

int Word(ByteSpan bytes, std::size_t at)
{
    return bytes[at] << 8 | bytes[at + 1];
}

std::uint32_t Long(ByteSpan bytes, std::size_t at)
{
    return std::uint32_t(Word(bytes, at)) << 16 | Word(bytes, at + 2);
}

// The main header's segments, and those of every tile-part header, found by walking from SOT to SOT.
std::vector<Segment> Segments(ByteSpan stream)
{
    std::vector<Segment> segments;
    std::size_t at = kMarkerSize;
    std::size_t tilePartEnd = 0;
    while (at + 4 <= stream.size()) {
        const int marker = Word(stream, at);
        if (marker == kSOD) {
            at = tilePartEnd;
            continue;
        }
        if (marker == kEOC)
            break;
        const std::size_t length = Word(stream, at + 2);
        segments.push_back({at, marker, stream.subspan(at + 4, length - 2)});
        if (marker == kSOT)
            tilePartEnd = at + Long(stream, at + 6);
        at += kMarkerSize + length;
    }
    return segments;
}

bool Shows(ByteSpan stream, const Sign& sign)
{
    int count = 0;
    for (const Segment& segment : Segments(stream)) {
        if (segment.marker != sign.marker)
            continue;
        ++count;
        if (sign.at == -1 || (sign.at >= 0 && std::size_t(sign.at) < segment.payload.size() &&
                              segment.payload[std::size_t(sign.at)] == sign.value))
            return true;
    }
    return sign.at == kCount && count >= sign.value;
}

TEST_P(Jpeg2000Feature, IsInTheStreamAndDecodesInOpenJpeg)
{
    const Image colour = Crop(Photograph(640, 480, 3), 133, 101);
    const Image grey = Noise(90, 70, 1, 12);
    for (const Image& image : {colour, grey}) {
        const Bytes stream = EncodeAdjusted(Frame(image), GetParam().adjustments);
        EXPECT_TRUE(Shows(stream, GetParam().sign)) << image.bits;
        EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact) << image.bits;
    }
    EXPECT_GT(Psnr(colour, DecodeWithOpenJpeg(EncodeAdjusted(Frame(colour, 4), GetParam().adjustments))), 30);
}

// A slope histogram bounds the slope while the blocks are coded, and trims their stored passes to it: the stream
// still keeps to its target, and the picture is about as good as that of full coding.
TEST(Jpeg2000, AnEarlySlopeBoundKeepsToTheTargetAndThePicture)
{
    const Image image = Photograph(640, 480, 3);
    for (const double ratio : {20, 80}) {
        const Frame frame(image, ratio);
        const double full = Psnr(image, DecodeWithOpenJpeg(EncodeAdjusted(frame, {})));
        int floor = 0;
        const Bytes bounded = EncodeAdjusted(
            frame,
            {.coding = [&frame](J2KCodestream& c) { c.slopeHistogram.emplace().byteTarget = frame.desc.Length; }},
            [&floor](J2KCodestream& c) { floor = c.slopeHistogram->floor; });
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", floor " << floor);
        EXPECT_GT(floor, 1);
        EXPECT_LE(std::ssize(bounded), frame.desc.Length);
        EXPECT_GT(Psnr(image, DecodeWithOpenJpeg(bounded)), full - 0.5);
    }
}

// The view queries, on a stream just written: where it stands, what it holds, and the image as a view shows it.
TEST(Jpeg2000, TheViewAnswersForTheStreamJustWritten)
{
    const Image image = Photograph(101, 75, 3);
    std::int64_t position = 0;
    std::int64_t commentPosition = 0;
    int tileParts = 0;
    const Bytes stream = EncodeAdjusted(
        Frame(image),
        {.coding =
             [](J2KCodestream& c) {
                 J2KCodestream_AddComment(c).text = "text";
                 J2KComment& binary = J2KCodestream_AddComment(c);
                 binary.rcom = J2KComment::kBinary;
                 binary.text = "\x01\x02";
                 J2KParams_SetFloat(Main(c, J2KKind::CRG), attr::SRG_O, 0.5F, 0, 0);
                 J2KParams_SetFloat(Main(c, J2KKind::CRG), attr::SRG_O, 0.25F, 0, 1);
             }},
        [&](J2KCodestream& c) {
            position = J2KCodestream_GetPosition(c);
            tileParts = J2KCodestream_GetTilePartsWritten(c);
            commentPosition = J2KCodestream_FindComment(c, J2KComment::kBinary)->position;
            EXPECT_EQ(J2KCodestream_FindComment(c, J2KComment::kLatinText)->text, "text");

            EXPECT_EQ(J2KCodestream_GetRegistrationOffset(c, 0, {3, 4}), (J2KPoint{2, 1}));
            EXPECT_EQ(J2KCodestream_GetMinLevels(c), 5);
            J2KParams_SetInt(Main(c, J2KKind::COD), attr::SPcod_DecompLevels, 2);
            EXPECT_EQ(J2KCodestream_GetMinLevels(c), 5) << "computed once";

            J2KCodestream_SetView(c, 2, 5, 1, 0);
            EXPECT_EQ(c.view.componentCount, 1);
            EXPECT_EQ(c.view.layerLimit, kMaxLayers);
            EXPECT_EQ(J2KCodestream_GetRegion(c, kReducedCanvas), (J2KRect{{0, 0}, {38, 51}}));
            EXPECT_EQ(J2KCodestream_MapComponentRegion(c, 0, {{1, 1}, {40, 60}}), (J2KRect{{2, 2}, {73, 99}}));
            J2KCodestream_SetView(c, 0, 0, 0, 3, J2KRect{{200, 0}, {10, 10}});
            EXPECT_EQ(c.view.componentCount, 3);
            EXPECT_EQ(J2KCodestream_GetRegion(c, kCanvas).size.Area(), 0);

            J2KCodestream_SetView(c, 0, 0, 1, 0);
            c.orientation.transpose = true;
            EXPECT_EQ(J2KCodestream_GetRegion(c, 0), (J2KRect{{0, 0}, {51, 38}}));
            EXPECT_EQ(J2KCodestream_GetSubsampling(c, 0), (J2KPoint{2, 2}));
            EXPECT_EQ(J2KCodestream_GetRegistrationOffset(c, 0, {3, 4}), (J2KPoint{1, 2}));

            for (const bool on : {true, false}) {
                c.tolerantReading = true;
                (on ? J2KCodestream_SetReadOptionOn : J2KCodestream_SetReadOptionOff)(c);
                EXPECT_FALSE(c.tolerantReading) << on;
                EXPECT_EQ(c.strictReading, on);
            }
        });
    const auto segmentsOf = [&stream](int marker) {
        std::vector<Segment> found;
        std::ranges::copy_if(Segments(stream), std::back_inserter(found),
                             [marker](const Segment& segment) { return segment.marker == marker; });
        return found;
    };
    EXPECT_EQ(position, std::ssize(stream));
    EXPECT_EQ(tileParts, std::ssize(segmentsOf(kSOT)));
    ASSERT_EQ(segmentsOf(kCOM).size(), 2U);
    EXPECT_EQ(segmentsOf(kCOM)[1].at, std::size_t(commentPosition));
    EXPECT_EQ(Word(segmentsOf(kCOM)[1].payload, 0), J2KComment::kBinary);
    ASSERT_EQ(segmentsOf(kCRG).size(), 1U);
    // Xcrg, then Ycrg, in 65536ths of a sample (ISO/IEC 15444-1, A.9.1).
    EXPECT_EQ(Word(segmentsOf(kCRG)[0].payload, 0), 16384);
    EXPECT_EQ(Word(segmentsOf(kCRG)[0].payload, 2), 32768);
    EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact);
}

// A picture of one square of a photograph, repeated, in two rows of two tiles: the tiles alike and, in each, precinct
// rows alike. Every pass then has twins at the same slope, and the passes just at the threshold, which get what it
// leaves of the target in the order that the precincts wait in, are such twins. The precincts wait in the order of the
// frame's rows, a row of precincts across a row of tiles before the next, so the two tiles of a row differ in one
// precinct row of a resolution at most, over both rows of tiles.
TEST(Jpeg2000, SpareBytesGoAcrossTheRowOfTilesRowByRow)
{
    constexpr int kSquare = 64;
    const Image photograph = Photograph(kSquare, kSquare, 1);
    Image picture(2 * kSquare, 8 * kSquare, 1);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
            picture.At(x, y) = photograph.At(x % kSquare, y % kSquare);
    }
    const J2KAdjustments adjustments{
        .geometry =
            [](J2KParams& siz) {
                J2KFrame_SetTiling(siz, {}, {{}, {4 * kSquare, kSquare}});
            },
        .coding =
            [](J2KCodestream& codestream) {
                J2KParams& cod = Main(codestream, J2KKind::COD);
                J2KParams_SetInt(cod, attr::SPcod_DecompLevels, 3);
                J2KParams_SetBool(cod, attr::Scod_Precincts, true);
                J2KParams_SetPair(cod, attr::SPcod_Precincts, {16, 16}, 0);
            },
    };
    for (const double ratio : {5.0, 6.0, 8.0, 10.0, 12.0, 14.0, 17.0, 20.0}) {
        SCOPED_TRACE(ratio);
        const Frame frame(picture, ratio);
        const Bytes stream = EncodeAdjusted(frame, adjustments);
        EXPECT_LE(std::ssize(stream), frame.desc.Length);
        EXPECT_GT(Psnr(picture, DecodeWithOpenJpeg(stream)), 20);

        J2KReading reading;
        ASSERT_EQ(J2KCodestream_Read(stream, reading, true), kSuccess);
        ASSERT_EQ(J2KReading_ReadPackets(reading), kSuccess);
        ASSERT_EQ(reading.codestream->tileRange.size, (J2KPoint{2, 2}));
        std::map<std::tuple<int, Coord, Coord>, std::int64_t> bodies[4];
        for (const J2KTilePart& part : reading.tileParts) {
            const J2KTile& tile = *reading.codestream->tiles[part.tile].tile;
            for (const J2KPacketRead& packet : part.packets) {
                const J2KResolution& resolution = tile.components[0].resolutions[packet.resolution];
                const J2KPoint precinct = packet.precinct - resolution.precinctRange.start;
                bodies[part.tile][{packet.resolution, precinct.y, precinct.x}] += packet.body;
            }
        }
        std::map<int, std::set<std::pair<int, Coord>>> rowsApart;
        for (const int left : {0, 2}) {
            ASSERT_EQ(bodies[left].size(), bodies[left + 1].size());
            for (const auto& [place, body] : bodies[left]) {
                if (bodies[left + 1].at(place) != body)
                    rowsApart[std::get<0>(place)].insert({left, std::get<1>(place)});
            }
        }
        for (const auto& [resolution, rows] : rowsApart)
            EXPECT_LE(rows.size(), 1U) << "resolution " << resolution;
    }
}

// Steps made from a base step, for every band or for the lowest band alone, by the weights of the synthesis basis
// (ISO/IEC 15444-1, E.1.1.2), in place of the single step that the entry gives.
TEST(Jpeg2000, StepsComeFromABaseStep)
{
    constexpr int kDerived = 1;
    constexpr int kExpounded = 2;
    constexpr int kBands = 3 * 5 + 1;
    const Image image = Photograph(320, 240, 3);
    const Frame frame(image, 20);
    for (const bool derived : {false, true}) {
        SCOPED_TRACE(derived ? "derived" : "expounded");
        const Bytes stream = EncodeAdjusted(frame, {.coding = [derived](J2KCodestream& c) {
                                                J2KParams& qcd = Main(c, J2KKind::QCD);
                                                J2KParams_ClearAttribute(qcd, attr::Sqcd_S);
                                                J2KParams_SetBool(qcd, attr::Sqcd_D, derived);
                                                J2KParams_SetFloat(qcd, attr::Sqcd_SS, 1.0F / 128);
                                            }});
        const std::vector<Segment> segments = Segments(stream);
        const auto qcd = std::ranges::find(segments, kQCD, &Segment::marker);
        ASSERT_NE(qcd, segments.end());
        EXPECT_EQ(qcd->payload[0] & 0x1F, derived ? kDerived : kExpounded);
        EXPECT_EQ(qcd->payload.size(), 1U + 2 * (derived ? 1 : kBands));
        EXPECT_GT(Psnr(image, DecodeWithOpenJpeg(stream)), 30);
    }
}

// A stream declared to keep to profile 0 or 1 (ISO/IEC 15444-1, A.10) says so while it does, and says that it has no
// profile once a tile leaves it.
TEST(Jpeg2000, ADeclaredProfileIsKeptOrWithdrawn)
{
    const struct {
        int profile;
        int blockStyles;
        J2KPoint blockSize;
        int rsiz;
    } kCases[] = {
        {kProfile0, 0, {64, 64}, 1},       {kProfile1, 0, {64, 64}, 2},
        {kProfile0, kBypass, {64, 64}, 0}, {kProfile0, 0, {32, 64}, 0}, // blocks of profile 0 are square
        {kProfile1, 0, {32, 128}, 0},
    };
    const Image image = Crop(Photograph(640, 480, 3), 133, 101);
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << "profile " << row.profile << ", styles " << row.blockStyles << ", blocks "
                                        << row.blockSize.y << 'x' << row.blockSize.x);
        const Bytes stream = EncodeAdjusted(
            Frame(image), {.geometry = [&row](J2KParams& siz) { J2KParams_SetInt(siz, attr::Rsiz, row.profile); },
                           .coding =
                               [&row](J2KCodestream& c) {
                                   J2KParams& cod = Main(c, J2KKind::COD);
                                   J2KParams_SetInt(cod, attr::SPcod_ACModes, row.blockStyles);
                                   J2KParams_SetPair(cod, attr::SPcod_XYBlock, row.blockSize);
                               }});
        const std::vector<Segment> segments = Segments(stream);
        ASSERT_EQ(segments.front().marker, kSIZ);
        EXPECT_EQ(Word(segments.front().payload, 0), row.rsiz);
        EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact);
    }
}

TEST(Jpeg2000, TheTilePartLengthsAreWrittenInPlaceOfTheirPlaceholders)
{
    const Image picture = Photograph(200, 120, 1);
    const Frame frame(picture);
    for (const int entryBytes : {0, 1}) {
        const Bytes stream = EncodeAdjusted(frame, {.geometry =
                                                        [](J2KParams& siz) {
                                                            J2KFrame_SetTiling(siz, {}, {{}, {64, 64}});
                                                        },
                                                    .coding =
                                                        [entryBytes](J2KCodestream& codestream) {
                                                            J2KParams& tlm = Main(codestream, J2KKind::TLM);
                                                            J2KParams_SetInt(tlm, attr::TLM_NumOfTileParts, 8);
                                                            J2KParams_SetInt(tlm, attr::TLM_Index, 0);
                                                            J2KParams_SetInt(tlm, attr::TLM_ST_Size, 0);
                                                            J2KParams_SetInt(tlm, attr::TLM_SP_Size, entryBytes);
                                                        }});
        std::vector<std::uint32_t> lengths;
        std::vector<std::uint32_t> listed;
        for (const Segment& segment : Segments(stream)) {
            if (segment.marker == kSOT)
                lengths.push_back(Long(segment.payload, 2));
            if (segment.marker == kTLM) {
                for (std::size_t at = 2; at < segment.payload.size(); at += 2 << entryBytes)
                    listed.push_back(entryBytes ? Long(segment.payload, at) : Word(segment.payload, at));
            }
        }
        EXPECT_THAT(lengths, testing::SizeIs(8));
        EXPECT_EQ(listed, lengths);
        EXPECT_EQ(Psnr(picture, DecodeWithOpenJpeg(stream)), kExact);
    }
}

// Tiles of 32 samples halve no more than five times; a deeper transform leaves their lowest bands empty, which
// decoders refuse.
TEST(Jpeg2000, LevelsAreLimitedToWhatTheTilesCanHalve)
{
    const struct {
        int levels;
        J2KPoint tile;
        J2KPoint image;
        int limited;
    } kCases[] = {
        {5, {32, 32}, {70, 100}, 5},       {8, {32, 64}, {70, 100}, 5},       {8, {100000, 100000}, {70, 100}, 6},
        {3, {100000, 100000}, {1, 37}, 1}, {2, {100000, 100000}, {37, 4}, 2}, {0, {64, 64}, {64, 64}, 1},
    };
    for (const auto& row : kCases)
        EXPECT_EQ(J2KFrame_LimitLevels(row.levels, row.tile, row.image), row.limited) << row.levels;

    const Image image = Photograph(100, 70, 3);
    const J2KPoint tiles{32, 48};
    const int levels = J2KFrame_LimitLevels(9, tiles, {70, 100});
    const Bytes stream =
        EncodeAdjusted(Frame(image), {.geometry =
                                          [tiles](J2KParams& siz) {
                                              J2KFrame_SetTiling(siz, {}, {{}, tiles});
                                          },
                                      .coding =
                                          [levels](J2KCodestream& c) {
                                              J2KParams_SetInt(Main(c, J2KKind::COD), attr::SPcod_DecompLevels, levels);
                                          }});
    EXPECT_EQ(levels, 5);
    EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact);
}

// The caller's frame turned over onto the canvas: mirrors negate the caller's coordinates and a transpose exchanges
// them, so the decoded picture is the caller's, turned.
TEST(Jpeg2000, AnOrientedFrameIsCodedTurned)
{
    const struct {
        const char* name;
        J2KOrientation orientation;
    } kCases[] = {
        {"vertical mirror", {.verticalMirror = true}},
        {"horizontal mirror", {.horizontalMirror = true}},
        {"transposed", {.transpose = true}},
        {"all three", {true, true, true}},
    };
    const Image image = Crop(Photograph(640, 480, 3), 101, 75);
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        const J2KOrientation orientation = row.orientation;
        Image turned(orientation.transpose ? image.height : image.width,
                     orientation.transpose ? image.width : image.height, image.channels);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const int my = orientation.verticalMirror ? image.height - 1 - y : y;
                const int mx = orientation.horizontalMirror ? image.width - 1 - x : x;
                for (int c = 0; c < image.channels; ++c)
                    turned.At(orientation.transpose ? my : mx, orientation.transpose ? mx : my, c) = image.At(x, y, c);
            }
        }
        // The canvas is given in the code stream's frame.
        const J2KPoint canvas = orientation.Transposed(J2KPoint{image.height, image.width});
        const Bytes stream =
            EncodeAdjusted(Frame(image), {.geometry =
                                              [canvas](J2KParams& siz) {
                                                  for (int c = 0; c < 3; ++c)
                                                      J2KParams_SetPair(siz, attr::Canvas, canvas, c);
                                              },
                                          .coding = [orientation](J2KCodestream& c) { c.orientation = orientation; }});
        EXPECT_EQ(Psnr(turned, DecodeWithOpenJpeg(stream)), kExact);
    }
}

// A band without a region of interest counts as shifted by one plane more than its planes from its first code-block
// on, and the blocks after that one measure their distortion without the fraction below the planes. The caller's
// frame decides which block comes first: turned, the same picture must give the same stream as its turned copy.
TEST(Jpeg2000, OnlyABandsFirstBlockIsWeighedWithItsFraction)
{
    const Image image = Crop(Photograph(640, 480, 1), 300, 200);
    Image turned(image.height, image.width, 1);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x)
            turned.At(y, x) = image.At(x, y);
    }
    for (const double ratio : {4.0, 10.0, 30.0}) {
        SCOPED_TRACE(ratio);
        const Bytes stream = EncodeAdjusted(
            Frame(image, ratio), {.geometry =
                                      [&](J2KParams& siz) {
                                          J2KParams_SetPair(siz, attr::Canvas, {image.width, image.height}, 0);
                                      },
                                  .coding = [](J2KCodestream& c) { c.orientation = {.transpose = true}; }});
        EXPECT_EQ(stream, Frame(turned, ratio).Compress());
        EXPECT_GT(Psnr(turned, DecodeWithOpenJpeg(stream)), 25);
    }
}

} // namespace
} // namespace vorn::j2k
