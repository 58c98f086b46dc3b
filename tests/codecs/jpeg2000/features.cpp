/*
 * Builds a table of coding features, pairs each with the sign it must leave in the stream, and
 * encodes frames with such features switched on. A feature is a pair of optional callbacks:
 * `geometry` receives the SIZ parameters, `coding` the whole code stream. EncodeAdjusted hands
 * them to the set-up, which must precede the encoding, and then lets the caller inspect the
 * finished code stream before the bytes are returned.
 */
#include "tests/codecs/jpeg2000/features.h"

#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/codestream/view.h"

#include <stdexcept>
#include <string>

namespace vorn::j2k {

using namespace test;

J2KParams& Main(J2KCodestream& codestream, J2KKind kind)
{
    return J2KParams_FindKind(codestream.params, kind);
}

// The object of the first component in the main header.
J2KParams& First(J2KCodestream& codestream, J2KKind kind)
{
    return *J2KParams_Find(codestream.params, kind, kMainHeader, 0);
}

namespace {

std::function<void(J2KCodestream&)> Coding(const J2KAttributeSpec& name, int value)
{
    // The attribute is captured by reference, so it must outlive the returned function; the attr
    // constants do, a temporary would not. Its kind selects the object to set.
    return [&name, value](J2KCodestream& codestream) { J2KParams_SetInt(Main(codestream, name.kind), name, value); };
}

void SetPrecincts(J2KCodestream& codestream)
{
    J2KParams& cod = Main(codestream, J2KKind::COD);
    // The flag announces precinct sizes in Scod; the records below give them from the highest
    // resolution down, height before width.
    J2KParams_SetBool(cod, attr::Scod_Precincts, true);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {64, 32}, 0);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {32, 32}, 1);
    J2KParams_SetPair(cod, attr::SPcod_Precincts, {16, 16}, 2);
}

void SetSmallTiles(J2KParams& siz)
{
    // The image starts at row 7, column 3, and tiles of 48 by 40 start at row 2, column 1. A
    // picture 90 wide and 70 high then spans rows 7 to 76 and columns 3 to 92, which makes 2 by 3
    // tiles.
    J2KFrame_SetTiling(siz, {7, 3}, {{2, 1}, {48, 40}});
}

// Resolutions 0 to 2 of every component in layer order, then the rest of them in component order.
void SetProgressionChange(J2KCodestream& codestream)
{
    J2KParams& poc = Main(codestream, J2KKind::POC);
    // Ends are exclusive, so the records meet at resolution 3 and together cover the six
    // resolutions of five levels. A gap between them would leave packets out of the stream.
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

} // namespace

std::vector<Feature> Features()
{
    // Counts in the signs are lower bounds that the smallest picture tried must reach. For a
    // single component, untiled, five levels give six resolutions and so six tile-parts when split
    // by component and resolution.
    std::vector<Feature> features = {
        {"Tiles", {.geometry = SetSmallTiles}, {kSOT, kCount, 6}},
        {"TilesAndPrecincts", {.geometry = SetSmallTiles, .coding = SetPrecincts}, {kCOD, kScod, kStylePrecincts}},
        {"Precincts", {.coding = SetPrecincts}, {kCOD, kScod, kStylePrecincts}},
        {"ProgressionChange", {.coding = SetProgressionChange}, {kPOC}},
        {"StartOfPacketAndEndOfHeader",
         {.coding =
              [](J2KCodestream& codestream) {
                  // The sign compares the whole Scod byte for equality, so precincts, SOP and EPH
                  // must all be on and nothing else.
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
                  // Only the first component's object is changed; it now differs from the main
                  // COD, and the difference has to be written as a COC segment.
                  J2KParams_SetInt(First(c, J2KKind::COD), attr::SPcod_DecompLevels, 2);
              }},
         {kCOC}},
        {"ThreeLayers", {.coding = Coding(attr::SGcod_Layers, 3)}, {kCOD, kLayersLow, 3}},
        {"ThreeLevels", {.coding = Coding(attr::SPcod_DecompLevels, 3)}, {kCOD, kLevels, 3}},
        {"NoLevels", {.coding = Coding(attr::SPcod_DecompLevels, 0)}, {kCOD, kLevels, 0}},
        {"Comment",
         {.coding = [](J2KCodestream& c) { J2KCodestream_AddComment(c).text = "Recorded for a test"; }},
         {kCOM, 1, J2KComment::kLatinText}},
        {"SmallBlocks",
         {.coding =
              [](J2KCodestream& codestream) {
                  // Blocks are 16 high and 32 wide. COD stores the exponent less 2, so the width
                  // of 32 = 2^5 appears as 3.
                  J2KParams_SetPair(Main(codestream, J2KKind::COD), attr::SPcod_XYBlock, {16, 32});
              }},
         {kCOD, kBlockWidth, 3}},
    };
    const char* const orders[] = {"LRCP", "RLCP", "RPCL", "PCRL", "CPRL"};
    // The order's value serves as index into the names, as the setting and as the expected byte,
    // so the names must follow the enumeration.
    for (int order = kLRCP; order <= kCPRL; ++order) {
        features.push_back({orders[order],
                            {.geometry = SetSmallTiles,
                             .coding =
                                 [order](J2KCodestream& codestream) {
                                     // Several precincts and tiles give the orders that go by
                                     // position something to sort; with one precinct per
                                     // resolution some orders would coincide.
                                     SetPrecincts(codestream);
                                     J2KParams_SetInt(Main(codestream, J2KKind::COD), attr::SGcod_Porder, order);
                                 }},
                            {kCOD, kOrder, order}});
    }
    // Bypass, reset, restart, causal, predictable termination and segmentation symbols, alone and together.
    const char* const styles[] = {"Bypass", "Reset", "Restart", "Causal", "Predictable", "Segmentation"};
    // Style n is bit n of the byte: Bypass is 1, Causal 8 and Segmentation 32. All six together
    // make the 63 used below.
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

Bytes EncodeAdjusted(const Frame& frame, const J2KAdjustments& adjustments,
                     const std::function<void(J2KCodestream&)>& inspect)
{
    // The safe capacity counts the headers of the default tiling only.
    constexpr std::uint32_t kRoomForHeaders = 1 << 16;
    // The room is added to a copy, so the caller's frame keeps its own capacity and target for
    // later comparisons.
    J2KImageDesc desc = frame.desc;
    desc.Capacity += kRoomForHeaders;
    Bytes output(desc.Capacity);
    // Declared outside the lambda because the code stream is still needed after encoding, for
    // `inspect` and for the byte count.
    std::unique_ptr<J2KCodestream> codestream;
    const J2KResult result = ResultOf([&] {
        J2KImageInfo image = J2KImageInfo_Describe(desc);
        image.pixels = frame.pixels.data();
        codestream = J2KFrame_SetUp(desc, output.data(), adjustments);
        J2KFrame_Encode(*codestream, image, desc);
    });
    // Throwing first means that `inspect` never sees a code stream whose encoding failed.
    if (result != kSuccess)
        throw std::runtime_error("the encoder failed with " + std::to_string(result));
    // The default argument is an empty function, and calling that would throw
    // std::bad_function_call.
    if (inspect)
        inspect(*codestream);
    // The buffer is cut from the enlarged capacity to the bytes the sink has counted.
    output.resize(codestream->sink->count);
    return output;
}

} // namespace vorn::j2k
