#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"

#include <bit>

namespace vorn::h264 {
namespace {

constexpr std::uint32_t kInitialRange = 510;
constexpr int kOffsetBits = 9;
constexpr int kRangeLeadingZeros = 32 - kOffsetBits; // of a renormalised range, 256..510

std::uint32_t NextByte(DecodingEnvironment& dep)
{
    const std::uint32_t byte = dep.read_len < dep.stream_length ? dep.stream[dep.read_len] : 0;
    ++dep.read_len;
    return byte;
}

// The next `count` bits (at most 9), first in the top bit.
std::uint32_t NextBits(DecodingEnvironment& dep, int count)
{
    while (dep.bits_to_go < count) {
        dep.buffer = dep.buffer << 8 | NextByte(dep);
        dep.bits_to_go += 8;
    }
    dep.bits_to_go -= count;
    return dep.buffer >> dep.bits_to_go & ((1u << count) - 1);
}

// RenormD, all the doublings at once.
void Renormalise(DecodingEnvironment& dep)
{
    const int shift = std::countl_zero(dep.range) - kRangeLeadingZeros;
    if (shift > 0) {
        dep.range <<= shift;
        dep.value = dep.value << shift | NextBits(dep, shift);
    }
}

} // namespace

void arideco_start(DecodingEnvironment& dep, const std::uint8_t* stream, int firstByte, int length)
{
    dep.stream = stream;
    dep.stream_length = length;
    dep.read_len = firstByte;
    dep.buffer = 0;
    dep.bits_to_go = 0;
    dep.value = NextBits(dep, kOffsetBits);
    dep.range = kInitialRange;
}

int decode_bin(DecodingEnvironment& dep, ContextState& context)
{
    const int state = context.state;
    int bin = context.mps;
    const std::uint32_t rangeLps = kRangeTabLPS[state][(dep.range >> 6) & 3];
    dep.range -= rangeLps;
    if (dep.value < dep.range) {
        context.state = static_cast<std::uint16_t>(trans_idx_mps(state));
    } else {
        dep.value -= dep.range;
        dep.range = rangeLps;
        bin ^= 1;
        if (state == 0)
            context.mps ^= 1;
        context.state = kTransIdxLPS[state];
    }
    Renormalise(dep);
    return bin;
}

int decode_bypass(DecodingEnvironment& dep)
{
    dep.value = dep.value << 1 | NextBits(dep, 1);
    if (dep.value < dep.range)
        return 0;
    dep.value -= dep.range;
    return 1;
}

int decode_terminate(DecodingEnvironment& dep)
{
    const std::uint32_t range = dep.range - 2;
    if (dep.value >= range)
        return 1;
    dep.range = range;
    Renormalise(dep);
    return 0;
}

int arideco_bit_position(const DecodingEnvironment& dep)
{
    return 8 * dep.read_len - dep.bits_to_go;
}

bool arideco_exhausted(const DecodingEnvironment& dep)
{
    return arideco_bit_position(dep) > 8 * dep.stream_length;
}

} // namespace vorn::h264
