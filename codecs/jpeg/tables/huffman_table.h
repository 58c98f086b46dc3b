// Huffman tables as a stream holds them, and the forms in which the entropy coders use them (T.81, Annex C).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn::jpeg {

class RecordBuilder;

inline constexpr int kMaxCodeLength = 16;
inline constexpr int kSymbolValues = 256;
inline constexpr int kMaxCategory = 16; // a lossless difference of 32768, which has no extra bits

// AC symbols are a run of zeros in the high half and a category in the low half.
inline constexpr int kEndOfBlock = 0x00;
inline constexpr int kSixteenZeros = 0xF0;
inline constexpr int kMaxZeroRun = 15;

enum class HuffmanClass {
    Dc, // also the differences of lossless coding
    Ac,
};

struct HuffmanTable {
    std::array<std::uint8_t, kMaxCodeLength> counts{};
    std::array<std::uint8_t, kSymbolValues> symbols{}; // zero past the last code

    bool operator==(const HuffmanTable&) const = default;
};

int JpegHuffmanCodeCount(const HuffmanTable& table);

// The symbols that have codes. Fails when there are more than the class can have.
std::span<const std::uint8_t> JpegHuffmanSymbols(const HuffmanTable& table, HuffmanClass kind);

// The bytes of the table in a DHT segment after its class and id: 16 counts and the symbols. Fails as
// JpegHuffmanSymbols does.
std::size_t JpegTableSegmentSize(const HuffmanTable& table, HuffmanClass kind);

// Appends the table to the body of a DHT segment.
void JpegAppendHuffmanTable(RecordBuilder& body, const HuffmanTable& table, HuffmanClass kind, int id);

// The code of a symbol, shifted to leave room for its extra bits, which the length includes.
struct HuffmanCode {
    std::uint32_t code;
    std::uint32_t length;
};
using EncoderCodes = std::array<HuffmanCode, kSymbolValues>;

EncoderCodes JpegBuildEncoderCodes(const HuffmanTable& table, HuffmanClass kind);

// The first 2^lookahead entries are indexed by the next bits of the data. A code that is longer continues in one of the
// blocks behind them, indexed by the rest of the 16 bits.
struct LookupEntry {
    std::uint8_t totalLength = 0; // of the code and its extra bits; 0 where no code ends
    std::uint8_t extraBits = 0;
    std::uint8_t symbol = 0;
    std::uint8_t block = 0; // counted from 1; 0 where no code continues
};
using DecoderLookup = std::vector<LookupEntry>;

constexpr int LookaheadBits(HuffmanClass kind)
{
    return kind == HuffmanClass::Dc ? 11 : 10;
}

DecoderLookup JpegBuildDecoderLookup(const HuffmanTable& table, HuffmanClass kind);

} // namespace vorn::jpeg
