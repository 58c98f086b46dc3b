/*
 * Supplies the quantisation and Huffman tables for codings that bring none. The fixed tables are
 * constants, and those for lossless differences and 12-bit samples are derived from the standard
 * ones at compile time. The getters hand out pointers to these constants, which last for the whole
 * program, and null where a lossless set has no such table. The quantisation constants are in
 * natural order, whereas JpegBuiltinQuantTable computes its entries by zig-zag index and returns a
 * table by value.
 */
#include "codecs/jpeg/tables/builtin_tables.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/core/markers.h"
#include "codecs/jpeg/io/record_builder.h"

#include <algorithm>

namespace vorn::jpeg {
namespace {

// The codec's own tables are nearly flat, which keeps the fine detail that the example tables give away.
constexpr QuantTable kLumaQuant = {
    10, 10, 16, 25, 25, 27, 27, 27, //
    10, 11, 15, 18, 24, 27, 27, 27, //
    16, 15, 18, 24, 27, 27, 27, 27, //
    25, 18, 24, 27, 27, 27, 27, 27, //
    25, 24, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
};

constexpr QuantTable kChromaQuant = {
    11, 16, 20, 24, 27, 27, 27, 27, //
    16, 15, 15, 24, 27, 27, 27, 27, //
    20, 15, 20, 27, 27, 27, 27, 27, //
    24, 24, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
    27, 27, 27, 27, 27, 27, 27, 27, //
};

// T.81, Tables K.1 to K.6.
constexpr QuantTable kExampleLumaQuant = {
    16, 11, 10, 16, 24,  40,  51,  61,  //
    12, 12, 14, 19, 26,  58,  60,  55,  //
    14, 13, 16, 24, 40,  57,  69,  56,  //
    14, 17, 22, 29, 51,  87,  80,  62,  //
    18, 22, 37, 56, 68,  109, 103, 77,  //
    24, 35, 55, 64, 81,  104, 113, 92,  //
    49, 64, 78, 87, 103, 121, 120, 101, //
    72, 92, 95, 98, 112, 100, 103, 99,  //
};

constexpr QuantTable kExampleChromaQuant = {
    17, 18, 24, 47, 99, 99, 99, 99, //
    18, 21, 26, 66, 99, 99, 99, 99, //
    24, 26, 56, 99, 99, 99, 99, 99, //
    47, 66, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
    99, 99, 99, 99, 99, 99, 99, 99, //
};

// The first row counts the codes of 1 to 16 bits, and the second lists the symbols in code order.
// Here category 0 has 2 bits, 1 to 5 have 3 bits, and each later one is a bit longer. The counts
// must add up to the number of symbols, here 12.
constexpr HuffmanTable kLumaDc = {
    {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B},
};

// Three codes of 2 bits, then one of each length from 3 to 11. The longest just fits the 11
// lookahead bits of the DC decoder, so this table needs no second-level blocks.
constexpr HuffmanTable kChromaDc = {
    {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
    {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B},
};

// The 162 symbols are 16 runs times 10 categories, plus end of block (0x00) and sixteen zeros
// (0xF0). A symbol such as 0x31 means three zeros and then a value of category 1.
constexpr HuffmanTable kLumaAc = {
    {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 125},
    {0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
     0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52, 0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72,
     0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37,
     0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
     0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
     0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0xA2, 0xA3,
     0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3,
     0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2,
     0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA},
};

constexpr HuffmanTable kChromaAc = {
    {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 119},
    {0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
     0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33, 0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1,
     0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1, 0x17, 0x18, 0x19, 0x1A, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x35, 0x36,
     0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
     0x59, 0x5A, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A,
     0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A,
     0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA,
     0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA,
     0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA},
};

// K.3 cut short or carried on, one bit longer for each category.
constexpr HuffmanTable DifferenceTable(int lastCategory)
{
    // Categories 0 to 5 take the one 2-bit and five 3-bit codes set here, so lastCategory must be
    // at least 5 or the counts would promise codes without symbols.
    HuffmanTable table{{0, 1, 5}};
    for (int category = 0; category <= lastCategory; ++category) {
        table.symbols[category] = static_cast<std::uint8_t>(category);
        // A category from 6 up gets a single code of category - 2 bits: 6 has 4 bits, counted in
        // counts[3], and 16 has 14 bits.
        if (category >= 6)
            table.counts[category - 3] = 1;
    }
    return table;
}

// K.5 with its longest codes made longer, so that the categories 11 to 14 of 12-bit samples have room.
constexpr HuffmanTable TwelveBitAcTable()
{
    constexpr int kEightBitSymbols = 162;
    // The counts match K.5 up to 10 bits. From there on fewer codes are short, and 191 of 16 bits
    // take the rest. They add up to 226, the 162 symbols copied from K.5 and the 64 appended
    // below, and the last code is 0xFFFE, so the code of 1-bits alone stays free. A change to the
    // counts must keep both properties.
    HuffmanTable table{{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 2, 3, 2, 0, 0, 191}, kLumaAc.symbols};
    int next = kEightBitSymbols;
    for (int run = 0; run <= kMaxZeroRun; ++run) {
        // Adds 16 runs times 4 categories behind the copied symbols, where they get the longest
        // codes. Run 2 with category 11 gives 0x2B.
        for (int category = 11; category <= 14; ++category)
            table.symbols[next++] = static_cast<std::uint8_t>(run << 4 | category);
    }
    return table;
}

constexpr HuffmanTable kDifferences8 = DifferenceTable(8);
constexpr HuffmanTable kDifferences12 = DifferenceTable(12);
constexpr HuffmanTable kDifferences16 = DifferenceTable(16);
constexpr HuffmanTable kTwelveBitAc = TwelveBitAcTable();

RecordBuilder BuildStandardSegment()
{
    RecordBuilder body;
    JpegAppendHuffmanTable(body, kLumaDc, HuffmanClass::Dc, 0);
    JpegAppendHuffmanTable(body, kChromaDc, HuffmanClass::Dc, 1);
    JpegAppendHuffmanTable(body, kLumaAc, HuffmanClass::Ac, 0);
    JpegAppendHuffmanTable(body, kChromaAc, HuffmanClass::Ac, 1);
    // The length field counts its own two bytes but not the marker. The DC tables take 29 bytes
    // each and the AC tables 179, so the body has 416 bytes and the field holds 418.
    return RecordBuilder().Byte(kMarkerPrefix).Byte(kDht).Big16(ByteSpan(body).size() + 2).Append(ByteSpan(body));
}

} // namespace

std::span<const std::uint8_t> JpegStandardHuffmanSegment()
{
    // Built once, on the first call. It is static because the returned span owns nothing.
    static const RecordBuilder segment = BuildStandardSegment();
    return segment;
}

JpegTableSet JpegGetSamplingSet(int samplingSet, int component)
{
    // Without this check an unknown number would reach the default branch and get ordinary lossy
    // tables.
    Require(samplingSet >= 0 && samplingSet < kSamplingSetCount, kBadSamplingSet);
    switch (samplingSet) {
    case kSetGrey12:
        // DC differences of 12-bit samples can reach category 15, beyond the 11 of the standard DC
        // tables, so the lossless table up to 16 serves here too. The component plays no part.
        return {&kLumaQuant, &kDifferences16, &kTwelveBitAc};
    case kSetLossless8:
    case kSetLosslessRgb:
        return {nullptr, &kDifferences8, nullptr};
    case kSetLossless12:
        return {nullptr, &kDifferences12, nullptr};
    case kSetLossless16:
        return {nullptr, &kDifferences16, nullptr};
    case kSetDefault:
        return JpegGetDefaultSamplingSet(component);
    default:
        // The remaining sets differ from the default set only in quantisation: they take the
        // codec's own flatter tables, with the same Huffman tables.
        return IsChroma(component) ? JpegTableSet{&kChromaQuant, &kChromaDc, &kChromaAc}
                                   : JpegTableSet{&kLumaQuant, &kLumaDc, &kLumaAc};
    }
}

JpegTableSet JpegGetDefaultSamplingSet(int component)
{
    return IsChroma(component) ? JpegTableSet{&kExampleChromaQuant, &kChromaDc, &kChromaAc}
                               : JpegTableSet{&kExampleLumaQuant, &kLumaDc, &kLumaAc};
}

// Each table is a blend of two ramps along the zig-zag order.
QuantTable JpegBuiltinQuantTable(int index)
{
    Require(index >= 1 && index <= kBuiltinQuantTables, kBadQuantTable);
    QuantTable table;
    for (int k = 0; k < kBlockSize; ++k) {
        // Starts at 8, stays at 72 for k = 1 to 3, where the clamp holds up the first two, then
        // climbs to 255 at k = 54 and stays there.
        const int coarsest = k == 0 ? 8 : std::clamp(72 + (k - 3) * 183 / 51, 72, 255);
        const int finest = k == kLastCoefficient ? 36 : std::min(4 + k * k / 156, 27);
        // The weights of the two ramps add up to 4, so index 1 gives the coarsest ramp itself and
        // 5 the finest. For index 3 and k = 10 the ramps are 97 and 4, and (97 * 2 + 4 * 2) / 4
        // gives 50.
        table[k] = (coarsest * (kBuiltinQuantTables - index) + finest * (index - 1)) / (kBuiltinQuantTables - 1);
    }
    return table;
}

} // namespace vorn::jpeg
