// What the public entry never selects, set through the frame driver's adjustments and judged by OpenJPEG.
#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/frame_driver.h"
#include "tests/codecs/jpeg2000/decoders.h"

#include <gmock/gmock.h>

namespace vorn::j2k {
namespace {

using namespace test;

// What the stream must hold for a feature to be in it: a segment with the marker, and, where `at` is not negative,
// the byte at that place of its payload (kCount: the number of such segments, at least).
struct Sign {
    int marker;
    int at = -1;
    int value = 0;
};

inline constexpr int kCount = -2;

// The payload of COD: Scod, then SGcod (order, two bytes of layers, transform), then SPcod.
enum CodByte {
    kScod,
    kOrder,
    kLayersLow = 3,
    kLevels = 5,
    kBlockWidth,
    kBlockHeight,
    kBlockStyle
};

struct Feature {
    const char* name;
    J2KAdjustments adjustments;
    Sign sign;
};

J2KParams& Main(J2KCodestream& codestream, J2KKind kind)
{
    return J2KParams_FindKind(codestream.params, kind);
}

// The object of the first component in the main header.
J2KParams& First(J2KCodestream& codestream, J2KKind kind)
{
    return *J2KParams_Find(codestream.params, kind, kMainHeader, 0);
}

std::function<void(J2KCodestream&)> Coding(const J2KAttributeSpec& name, int value)
{
    return [&name, value](J2KCodestream& codestream) { J2KParams_SetInt(Main(codestream, name.kind), name, value); };
}

void SetPrecincts(J2KCodestream& codestream)
{
    J2KParams& cod = Main(codestream, J2KKind::COD);
    J2KParams_SetBool(cod, attr::Scod_Precincts, true);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {64, 32}, 0);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {32, 32}, 1);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {16, 16}, 2);
}

void SetSmallTiles(J2KParams& siz)
{
    J2KFrame_SetTiling(siz, {7, 3}, {{2, 1}, {48, 40}});
}

// Resolutions 0 to 2 of every component in layer order, then the rest of them in component order.
void SetProgressionChange(J2KCodestream& codestream)
{
    J2KParams& poc = Main(codestream, J2KKind::POC);
    const int records[][kProgressionFields] = {{0, 0, 1, 3, 3, kLRCP}, {3, 0, 1, 6, 3, kCPRL}};
    for (int record = 0; record < 2; ++record) {
        for (int field = 0; field < kProgressionFields; ++field)
            J2KParams_SetInt(poc, attr::LPOC_O, records[record][field], record, field);
    }
}

void SetBlockStyles(J2KCodestream& codestream, int styles)
{
    J2KParams_SetInt(Main(codestream, J2KKind::COD), attr::SPcod_ACModes, styles);
}

std::vector<Feature> Features()
{
    std::vector<Feature> features = {
        {"Tiles", {.geometry = SetSmallTiles}, {kSOT, kCount, 6}},
        {"TilesAndPrecincts", {.geometry = SetSmallTiles, .coding = SetPrecincts}, {kCOD, kScod, kStylePrecincts}},
        {"Precincts", {.coding = SetPrecincts}, {kCOD, kScod, kStylePrecincts}},
        {"ProgressionChange", {.coding = SetProgressionChange}, {kPOC}},
        {"StartOfPacketAndEndOfHeader",
         {.coding =
              [](J2KCodestream& codestream) {
                  J2KParams_SetBool(Main(codestream, J2KKind::COD), attr::Scod_SOP, true);
                  J2KParams_SetBool(Main(codestream, J2KKind::COD), attr::Scod_EPH, true);
                  SetPrecincts(codestream);
              }},
         {kCOD, kScod, kStylePrecincts | kStyleSop | kStyleEph}},
        {"PacketLengths",
         {.coding = [](J2KCodestream& c) { J2KParams_SetBool(Main(c, J2KKind::ORG), attr::Lzwlt, true); }},
         {kPLT}},
        {"TilePartsByResolution",
         {.geometry = SetSmallTiles, .coding = Coding(attr::Ltwx, kSplitByResolution)},
         {kSOT, kCount, 12}},
        {"TilePartsByComponentAndResolution",
         {.coding = Coding(attr::Ltwx, kSplitByComponent | kSplitByResolution)},
         {kSOT, kCount, 6}},
        {"RegionOfInterest",
         {.coding = [](J2KCodestream& c) { J2KParams_SetInt(First(c, J2KKind::RGN), attr::Srgn_Shift, 5); }},
         {kRGN}},
        // OpenJPEG declines to undo the colour transform over components that differ in levels.
        {"ComponentWithItsOwnLevels",
         {.coding =
              [](J2KCodestream& c) {
                  J2KParams_SetBool(Main(c, J2KKind::COD), attr::SGcod_ColorTrans, false);
                  J2KParams_SetInt(First(c, J2KKind::COD), attr::SPcod_DecompLevels, 2);
              }},
         {kCOC}},
        {"ThreeLayers", {.coding = Coding(attr::SGcod_Layers, 3)}, {kCOD, kLayersLow, 3}},
        {"ThreeLevels", {.coding = Coding(attr::SPcod_DecompLevels, 3)}, {kCOD, kLevels, 3}},
        {"NoLevels", {.coding = Coding(attr::SPcod_DecompLevels, 0)}, {kCOD, kLevels, 0}},
        {"SmallBlocks",
         {.coding =
              [](J2KCodestream& codestream) {
                  J2KParams_SetPair(Main(codestream, J2KKind::COD), attr::SPcod_XYBlock, {16, 32});
              }},
         {kCOD, kBlockWidth, 3}},
    };
    const char* const orders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
    for (int order = kLRCP; order <= kCPRL; ++order) {
        features.push_back({orders[order],
                            {.geometry = SetSmallTiles,
                             .coding =
                                 [order](J2KCodestream& codestream) {
                                     SetPrecincts(codestream);
                                     J2KParams_SetInt(Main(codestream, J2KKind::COD), attr::SGcod_Porder, order);
                                 }},
                            {kCOD, kOrder, order}});
    }
    // Bypass, reset, restart, causal, predictable termination and segmentation symbols, alone and together.
    const char* const styles[] = {"Bypass", "Reset", "Restart", "Causal", "Predictable", "Segmentation"};
    for (int style = 0; style < 6; ++style) {
        features.push_back({styles[style],
                            {.coding = [style](J2KCodestream& codestream) { SetBlockStyles(codestream, 1 << style); }},
                            {kCOD, kBlockStyle, 1 << style}});
    }
    features.push_back({"AllBlockStyles",
                        {.coding = [](J2KCodestream& codestream) { SetBlockStyles(codestream, 63); }},
                        {kCOD, kBlockStyle, 63}});
    return features;
}

Bytes Encode(const Frame& frame, const J2KAdjustments& adjustments)
{
    // The safe capacity counts the headers of the default tiling only.
    constexpr std::uint32_t kRoomForHeaders = 1 << 16;
    J2KImageDesc desc = frame.desc;
    desc.Capacity += kRoomForHeaders;
    Bytes output(desc.Capacity);
    std::unique_ptr<J2KCodestream> codestream;
    const J2KResult result = ResultOf([&] {
        J2KImageInfo image = J2KImageInfo_Describe(desc);
        image.pixels = frame.pixels.data();
        codestream = J2KFrame_SetUp(desc, output.data(), adjustments);
        J2KFrame_Encode(*codestream, image, desc);
    });
    if (result != kSuccess)
        throw std::runtime_error("the encoder failed with " + std::to_string(result));
    output.resize(codestream->sink->count);
    return output;
}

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
        const Bytes stream = Encode(Frame(image), GetParam().adjustments);
        EXPECT_TRUE(Shows(stream, GetParam().sign)) << image.bits;
        EXPECT_EQ(Psnr(image, DecodeWithOpenJpeg(stream)), kExact) << image.bits;
    }
    EXPECT_GT(Psnr(colour, DecodeWithOpenJpeg(Encode(Frame(colour, 4), GetParam().adjustments))), 30);
}

TEST(Jpeg2000, TheTilePartLengthsAreWrittenInPlaceOfTheirPlaceholders)
{
    const Image picture = Photograph(200, 120, 1);
    const Frame frame(picture);
    for (const int entryBytes : {0, 1}) {
        const Bytes stream = Encode(frame, {.geometry =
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

} // namespace
} // namespace vorn::j2k
