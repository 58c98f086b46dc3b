/*
 * Finds start codes through the H.264 prefix search and turns the results into views that begin at
 * the prefix.
 */
#include "dicomwriter/streams/parsers/video/start_codes.h"

#include "codecs/h264/bitstream/start_codes.h"

#include <array>

namespace vorn {
namespace {

constexpr std::array<std::uint8_t, kStartCodeSize> kPrefix = {0, 0, 1};

} // namespace

const std::uint8_t* FindStartCode(const std::uint8_t* bytes, std::size_t count)
{
    // Leaving early also keeps the unsigned subtraction below from wrapping.
    if (count <= kStartCodeSize)
        return nullptr;
    const std::uint8_t* const prefix = h264::FindStartCodePrefix(bytes, count - kStartCodeSize);
    return prefix ? prefix + kStartCodeSize : nullptr;
}

const std::uint8_t* FindPartialStartCode(const std::uint8_t* bytes, std::size_t count)
{
    return h264::FindTrailingPrefix(bytes, count);
}

bool BeginsWithStartCode(ByteSpan bytes)
{
    // A buffer shorter than the prefix compares unequal.
    return std::ranges::equal(Head(bytes, kStartCodeSize), kPrefix);
}

ByteSpan FromStartCode(ByteSpan bytes)
{
    const std::uint8_t* const unit = FindStartCode(bytes.data(), bytes.size());
    // FindStartCode points behind the prefix, so three bytes are taken back to include it.
    return unit ? bytes.subspan(unit - kStartCodeSize - bytes.data()) : ByteSpan();
}

} // namespace vorn
