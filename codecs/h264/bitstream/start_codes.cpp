/*
 * Finds start code prefixes, whole ones anywhere in a range or a cut-off one at its end. With SSE2
 * the search tests sixteen places at a time, and otherwise, or for fewer than sixteen places, it
 * goes byte by byte.
 */
#include "codecs/h264/bitstream/start_codes.h"

#include <algorithm>
#include <array>
#include <bit>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vorn::h264 {
namespace {

constexpr std::array<std::uint8_t, kStartCodePrefixSize> kPrefix = {0, 0, 1};

const std::uint8_t* FindPrefixPlain(const std::uint8_t* bytes, std::size_t places)
{
    for (const std::uint8_t* at = bytes; at < bytes + places; ++at) {
        if (at[2] == 1 && at[1] == 0 && at[0] == 0)
            return at;
    }
    return nullptr;
}

#ifdef __SSE2__
constexpr std::size_t kLanes = 16;

// One bit for each of sixteen places, set where a prefix begins.
unsigned PrefixMask(const std::uint8_t* at)
{
    const auto load = [at](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + offset)); };
    // A lane stays zero only if its three bytes are 0, 0 and 1. The third load reaches two bytes
    // past the sixteenth place.
    const __m128i misfit = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_xor_si128(load(2), _mm_set1_epi8(1)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(misfit, _mm_setzero_si128()));
}
#endif

} // namespace

const std::uint8_t* FindStartCodePrefix(const std::uint8_t* bytes, std::size_t places)
{
#ifdef __SSE2__
    if (places < kLanes)
        return FindPrefixPlain(bytes, places);
    // The last block overlaps the one before: transport payloads are too short to afford a byte-wise tail.
    const std::uint8_t* const last = bytes + places - kLanes;
    for (const std::uint8_t* at = bytes; at < last; at += kLanes) {
        if (const unsigned mask = PrefixMask(at))
            return at + std::countr_zero(mask);
    }
    // With 20 places the loop tests 0 to 15 and this block 4 to 19. Places tested twice held no
    // prefix, so the lowest set bit is still the first match.
    const unsigned mask = PrefixMask(last);
    return mask != 0 ? last + std::countr_zero(mask) : nullptr;
#else
    return FindPrefixPlain(bytes, places);
#endif
}

const std::uint8_t* FindTrailingPrefix(const std::uint8_t* bytes, std::size_t count)
{
    // The longest form goes first, since bytes ending in 00 00 also end in 00.
    for (std::size_t length = std::min(count, kStartCodePrefixSize); length > 0; --length) {
        const std::uint8_t* const start = bytes + count - length;
        if (std::equal(start, start + length, kPrefix.begin()))
            return start;
    }
    return nullptr;
}

} // namespace vorn::h264
