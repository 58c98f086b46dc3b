// The one reader of untrusted bytes. It never leaves its range and never writes to it.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"

namespace vorn::j2k {

// A read beyond the end gives nothing (a field gives 0) and marks the source, so a parser may check once at its end.
struct J2KByteSource {
    static constexpr std::size_t kNoPosition = SIZE_MAX;

    ByteSpan bytes;
    std::size_t position = 0;
    bool overrun = false;

    std::size_t Left() const { return position < bytes.size() ? bytes.size() - position : 0; }
};

// A source over no bytes, at no position.
inline void J2KByteSource_Clear(J2KByteSource& source)
{
    source = {.bytes = {}, .position = J2KByteSource::kNoPosition};
}

inline void J2KByteSource_Init(J2KByteSource& source, ByteSpan bytes)
{
    source = {bytes};
}

// The bytes read so far; -1 for a cleared source.
inline std::int64_t J2KByteSource_Position(const J2KByteSource& source)
{
    return static_cast<std::int64_t>(source.position);
}

inline bool J2KByteSource_IsExhausted(const J2KByteSource& source)
{
    return source.Left() == 0;
}

// All of the bytes asked for, or none.
inline ByteSpan J2KByteSource_Read(J2KByteSource& source, std::size_t count)
{
    if (count > source.Left() || source.position > source.bytes.size()) {
        source.position = source.bytes.size();
        source.overrun = true;
        return {};
    }
    source.position += count;
    return source.bytes.subspan(source.position - count, count);
}

// A field of up to four bytes.
inline std::uint32_t J2KUtil_ReadBigEndian(J2KByteSource& source, int size)
{
    std::uint32_t value = 0;
    for (const std::uint8_t byte : J2KByteSource_Read(source, size))
        value = value << 8 | byte;
    return value;
}

inline int J2KByteSource_GetByte(J2KByteSource& source)
{
    return static_cast<int>(J2KUtil_ReadBigEndian(source, 1));
}

inline int J2KByteSource_GetU16(J2KByteSource& source)
{
    return static_cast<int>(J2KUtil_ReadBigEndian(source, 2));
}

// Steps back over what was just read. The source never writes its caller's bytes, so it can only give back the bytes
// that stand there: anything else is refused.
inline void J2KByteSource_UngetByte(J2KByteSource& source, int value)
{
    Require(source.position >= 1 && source.position <= source.bytes.size() &&
                source.bytes[source.position - 1] == (value & 0xFF),
            kBadStructure);
    --source.position;
}

inline void J2KByteSource_UngetU16(J2KByteSource& source, int value)
{
    J2KByteSource_UngetByte(source, value);
    J2KByteSource_UngetByte(source, value >> 8);
}

// The next two bytes, which stay unread.
inline int J2KByteSource_PeekMarker(J2KByteSource source)
{
    return J2KByteSource_GetU16(source);
}

// Steps over the marker if it comes next.
inline bool J2KByteSource_Accept(J2KByteSource& source, J2KMarker marker)
{
    if (J2KByteSource_PeekMarker(source) != marker)
        return false;
    source.position += kMarkerSize;
    return true;
}

} // namespace vorn::j2k
