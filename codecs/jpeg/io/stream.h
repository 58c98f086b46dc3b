// What input and output have in common: positions, and the mask under which QZR keeps its coded data.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace vorn::jpeg {

using ByteSpan = std::span<const std::uint8_t>;

// As a position for a callback: right after the previous window.
inline constexpr std::uint64_t kContinue = ~std::uint64_t{0};
inline constexpr std::uint64_t kEndOfStream = ~std::uint64_t{0};

inline constexpr std::uint8_t kStreamMask = 0x96;

struct MaskWindow {
    std::uint64_t start = kEndOfStream;
    std::uint64_t end = kEndOfStream;

    bool Overlaps(std::uint64_t position, std::size_t size) const { return start < position + size && position < end; }
};

// Masks or unmasks those of the bytes that lie in the window. `position` is that of the first byte.
inline void JpegUnmaskRange(std::span<std::uint8_t> bytes, std::uint64_t position, const MaskWindow& mask)
{
    const std::uint64_t end = std::min(mask.end, position + bytes.size());
    for (std::uint64_t at = std::max(mask.start, position); at < end; ++at)
        bytes[at - position] ^= kStreamMask;
}

static_assert(std::endian::native == std::endian::little);

inline std::uint64_t LoadBigEndian64(const std::uint8_t* bytes)
{
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return __builtin_bswap64(value);
}

inline void StoreBigEndian64(std::uint8_t* bytes, std::uint64_t value)
{
    value = __builtin_bswap64(value);
    std::memcpy(bytes, &value, sizeof value);
}

} // namespace vorn::jpeg
