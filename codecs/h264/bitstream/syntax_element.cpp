/*
 * Reads single codes from a buffer with a bounds check on each, and maps them to values.
 * GetVLCSymbol splits an exp-Golomb code into its length and info bits, and the element's mapping
 * turns these into a value or a level and run. The reader moves only when a read succeeds, so a
 * failed one leaves the position where it was and does not show in Overrun.
 */
#include "codecs/h264/bitstream/syntax_element.h"

#include <span>

namespace vorn::h264 {

namespace {

constexpr int kMaxLeadingZeros = 31;

int BitAt(const std::uint8_t* buffer, int position)
{
    return (buffer[position >> 3] >> (7 - (position & 7))) & 1;
}

// Code 00101 has length 5 and info 1, which gives 4 + 1 - 1 = 4.
std::uint32_t CodeNumber(int len, int info)
{
    return (1u << (len / 2)) + static_cast<std::uint32_t>(info) - 1;
}

struct LevelRun {
    int level;
    int run;
};

// Short codes are listed in the order of their code numbers, one entry for both signs. In longer ones the low bits
// give the run, and the rest adds to the first level that the list leaves out for that run.
void MapLevelRun(std::span<const LevelRun> shortCodes, std::span<const int> levelBase, int len, int info, int* level,
                 int* run)
{
    LevelRun code{0, 0};
    // Length 1 is the end-of-block code and keeps level 0; the shift below would be negative for
    // it.
    if (len > 1) {
        // The lowest info bit is the sign, so two neighbouring code numbers share an index, which
        // counts from 1.
        const unsigned index = (1u << (len / 2 - 1)) + static_cast<unsigned>(info) / 2;
        if (index <= shortCodes.size()) {
            code = shortCodes[index - 1];
        } else {
            // For map_levrun_inter, index 16 gives run 0 and level 1 + 4 = 5, following the listed
            // {4, 0}.
            code.run = static_cast<int>(index % levelBase.size());
            code.level = static_cast<int>(index / levelBase.size()) + levelBase[code.run];
        }
    }
    *level = info & 1 ? -code.level : code.level;
    *run = code.run;
}

} // namespace

int GetBits(const std::uint8_t* buffer, int bitOffset, int* value, int byteCount, int count)
{
    // The sum is taken in 64 bits, so a large offset cannot wrap around and pass.
    if (bitOffset < 0 || count < 0 || std::int64_t{bitOffset} + count > std::int64_t{byteCount} * 8)
        return kPastTheEnd;
    std::uint32_t bits = 0;
    for (int i = 0; i < count; ++i)
        bits = bits << 1 | BitAt(buffer, bitOffset + i);
    *value = static_cast<int>(bits);
    return count;
}

// For 00101 it counts two zeros, reads 01 into `info` and returns 5. More than 31 zeros are
// refused like a code that is cut off.
int GetVLCSymbol(const std::uint8_t* buffer, int bitOffset, int* info, int byteCount)
{
    for (int zeros = 0; zeros <= kMaxLeadingZeros; ++zeros) {
        int bit = 0;
        if (GetBits(buffer, bitOffset + zeros, &bit, byteCount, 1) < 0)
            break;
        if (bit)
            return GetBits(buffer, bitOffset + zeros + 1, info, byteCount, zeros) < 0 ? kPastTheEnd : 2 * zeros + 1;
    }
    return kPastTheEnd;
}

void linfo_ue(int len, int info, int* value1, int* /*value2*/)
{
    *value1 = static_cast<int>(CodeNumber(len, info));
}

void linfo_se(int len, int info, int* value1, int* /*value2*/)
{
    *value1 = signed_code_value(CodeNumber(len, info));
}

int readSyntaxElement_FLC(SyntaxElement& element, Bitstream& bits)
{
    if (GetBits(bits.streamBuffer.data(), bits.frame_bitoffset, &element.inf, bits.bitstream_length, element.len) < 0)
        return kPastTheEnd;
    bits.Skip(element.len);
    element.value1 = element.inf;
    return kOk;
}

int peek_exp_golomb(SyntaxElement& element, const Bitstream& bits)
{
    // On failure `len` is left at kPastTheEnd and the mapping is not called, so the values stay as
    // they were.
    element.len = GetVLCSymbol(bits.streamBuffer.data(), bits.frame_bitoffset, &element.inf, bits.bitstream_length);
    if (element.len < 0)
        return kPastTheEnd;
    element.mapping(element.len, element.inf, &element.value1, &element.value2);
    return kOk;
}

int readSyntaxElement_VLC(SyntaxElement& element, Bitstream& bits)
{
    const int result = peek_exp_golomb(element, bits);
    if (result == kOk)
        bits.Skip(element.len);
    return result;
}

void map_levrun_inter(int len, int info, int* level, int* run)
{
    static constexpr LevelRun kShortCodes[] = {{1, 0}, {1, 1}, {1, 2}, {2, 0}, {1, 3}, {1, 4}, {1, 5}, {3, 0},
                                               {2, 1}, {2, 2}, {1, 6}, {1, 7}, {1, 8}, {1, 9}, {4, 0}};
    static constexpr int kLevelBase[] = {4, 2, 2, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    MapLevelRun(kShortCodes, kLevelBase, len, info, level, run);
}

void map_levrun_chroma_dc(int len, int info, int* level, int* run)
{
    static constexpr LevelRun kShortCodes[] = {{1, 0}, {2, 0}, {1, 1}};
    static constexpr int kLevelBase[] = {2, 1, 0, 0};
    MapLevelRun(kShortCodes, kLevelBase, len, info, level, run);
}

} // namespace vorn::h264
