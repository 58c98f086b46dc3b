/*
 * Turns a Huffman table, held as counts and symbols, into its stream form, the encoder's codes and
 * the decoder's lookup. Both coder forms come from the same walk over the canonical codes, so they
 * agree on every code. JpegHuffmanSymbols checks the number of symbols before any of them is used.
 */
#include "codecs/jpeg/tables/huffman_table.h"

#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/io/record_builder.h"

#include <algorithm>
#include <numeric>

namespace vorn::jpeg {
namespace {

int BadTable(HuffmanClass kind)
{
    return kind == HuffmanClass::Dc ? kBadDcTable : kBadAcTable;
}

// The category of a symbol of either class; category 16 comes out as none.
int ExtraBits(int symbol)
{
    return symbol % 16;
}

// Calls visit(symbol, code, length) for the canonical codes, from the shortest.
template <class Visit>
void ForEachCode(const HuffmanTable& table, HuffmanClass kind, Visit visit)
{
    auto symbol = JpegHuffmanSymbols(table, kind).begin();
    std::uint32_t code = 0;
    // Doubling after each length makes the next codes start behind the last one. With kLumaDc, 00
    // is followed by 010 to 110, and then by 1110.
    for (int length = 1; length <= kMaxCodeLength; ++length, code *= 2) {
        for (int i = 0; i < table.counts[length - 1]; ++i, ++code) {
            Require(code >> length == 0, kBadAcTable); // of either class: more codes than this length can hold
            visit(*symbol++, code, length);
        }
    }
}

} // namespace

int JpegHuffmanCodeCount(const HuffmanTable& table)
{
    return std::accumulate(table.counts.begin(), table.counts.end(), 0);
}

std::span<const std::uint8_t> JpegHuffmanSymbols(const HuffmanTable& table, HuffmanClass kind)
{
    const int count = JpegHuffmanCodeCount(table);
    Require(count <= (kind == HuffmanClass::Dc ? kMaxCategory + 1 : kSymbolValues), BadTable(kind));
    // A view into the table, which must outlive it.
    return std::span(table.symbols).first(count);
}

std::size_t JpegTableSegmentSize(const HuffmanTable& table, HuffmanClass kind)
{
    return kMaxCodeLength + JpegHuffmanSymbols(table, kind).size();
}

void JpegAppendHuffmanTable(RecordBuilder& body, const HuffmanTable& table, HuffmanClass kind, int id)
{
    // The enumerator's value goes into the stream, so Dc must stay 0 and Ac 1.
    body.Nibbles(static_cast<int>(kind), id).Append(table.counts).Append(JpegHuffmanSymbols(table, kind));
}

EncoderCodes JpegBuildEncoderCodes(const HuffmanTable& table, HuffmanClass kind)
{
    EncoderCodes codes{};
    ForEachCode(table, kind, [&](int symbol, std::uint32_t code, int length) {
        // Code 100 for category 3 becomes 100000 with length 6, so code and extra bits can go out
        // in one write of at most 31 bits. Symbols without a code keep length 0.
        codes[symbol] = {code << ExtraBits(symbol), static_cast<std::uint32_t>(length + ExtraBits(symbol))};
    });
    return codes;
}

DecoderLookup JpegBuildDecoderLookup(const HuffmanTable& table, HuffmanClass kind)
{
    const int restBits = kMaxCodeLength - LookaheadBits(kind);
    const std::size_t firstLevel = std::size_t{1} << LookaheadBits(kind);
    DecoderLookup lookup(firstLevel);
    std::uint8_t blocks = 0;

    ForEachCode(table, kind, [&](std::uint8_t symbol, std::uint32_t code, int length) {
        if (kind == HuffmanClass::Dc && symbol > kMaxCategory)
            return;
        const LookupEntry entry{static_cast<std::uint8_t>(length + ExtraBits(symbol)),
                                static_cast<std::uint8_t>(ExtraBits(symbol)), symbol};
        const std::size_t patterns = std::size_t{1} << (kMaxCodeLength - length);
        const std::size_t firstPattern = code * patterns;
        const std::size_t prefix = firstPattern >> restBits;
        if (length <= LookaheadBits(kind)) {
            // Fills each index that begins with the code: the DC code 100 takes the 256 entries
            // from 1024.
            std::fill_n(&lookup[prefix], patterns >> restBits, entry);
            return;
        }
        const std::size_t blockSize = std::size_t{1} << restBits;
        if (lookup[prefix].block == 0) {
            lookup[prefix].block = ++blocks;
            lookup.resize(lookup.size() + blockSize);
        }
        // Codes come in ascending order, so those that share a prefix follow one another and the
        // newest block is the right one. In kDifferences16, categories 14, 15 and 16 share prefix
        // 2047 and start at 0, 16 and 24 in its block.
        std::fill_n(&lookup[lookup.size() - blockSize + firstPattern % blockSize], patterns, entry);
    });
    return lookup;
}

} // namespace vorn::jpeg
