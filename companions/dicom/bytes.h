// Runs of bytes, and the two ends between which a long value flows in pieces.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace vorn::dicom {

static_assert(std::endian::native == std::endian::little, "numbers are held as they stand in the file");

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// Large enough to hide the cost of a system call, small enough to stay in the processor's cache.
inline constexpr size_t kPieceSize = 256 << 10;

using Sink = std::function<void(ByteView piece)>;
using Producer = std::function<void(const Sink& sink)>;

inline ByteView ViewOfText(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

template <class Number>
void AppendNumber(Bytes& bytes, Number number)
{
    bytes.resize(bytes.size() + sizeof number);
    std::memcpy(bytes.data() + bytes.size() - sizeof number, &number, sizeof number);
}

template <class Number>
Number NumberAt(const uint8_t* bytes)
{
    Number number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

} // namespace vorn::dicom
