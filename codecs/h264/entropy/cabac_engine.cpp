/*
 * Starts the arithmetic decoder, decodes the terminating bin and reports the bit position. The
 * header's inline functions decode the other bins on the same DecodingEnvironment, which
 * arideco_start has to fill first.
 */
#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"
#include "codecs/h264/support/error.h"

#include <bit>

namespace vorn::h264 {
namespace {

constexpr std::uint32_t kInitialRange = 510;
constexpr int kFreeingNullCode = 200;

} // namespace

using namespace cabac_engine;

void arideco_start(DecodingEnvironment& dep, const std::uint8_t* stream, int firstByte, int length)
{
    dep.stream = stream;
    dep.code_len = length;
    dep.read_len = firstByte;
    dep.buffer = 0;
    dep.bits_to_go = 0;
    // Needs the stream fields set above. Two bytes are loaded for 9 bits and 7 stay buffered, so
    // from byte 0 the bit position is 16 - 7 = 9.
    dep.value = NextBits(dep, kOffsetBits);
    dep.range = kInitialRange;
}

int decode_terminate(DecodingEnvironment& dep)
{
    const std::uint32_t range = dep.range - 2;
    if (dep.value >= range)
        return 1;
    // A range of 256 or more leaves at least 254, so at most one doubling follows.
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
    return arideco_bit_position(dep) > 8 * dep.code_len;
}

void arideco_done(DecodingEnvironment& dep)
{
    ++dep.read_len;
}

DecodingEnvironment* arideco_create_decoding_environment()
{
    return allocate_zeroed<DecodingEnvironment>("arideco_create_decoding_environment: dep");
}

void delete_decoding_environment(DecodingEnvironment* dep)
{
    if (!dep) {
        error(kFreeingNullCode, "Error freeing dep (NULL pointer)");
        return;
    }
    delete dep;
}

} // namespace vorn::h264
