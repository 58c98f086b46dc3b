// Where the code stream goes. Fields are big-endian.
#pragma once

#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"

#include <algorithm>
#include <span>

namespace vorn::j2k {

using ByteSpan = std::span<const std::uint8_t>;

// Bytes beyond the buffer are counted and dropped, so a sink without a buffer measures what would be written.
struct J2KByteSink {
    std::span<std::uint8_t> buffer;
    std::int64_t count = 0;

    bool Overflowed() const { return count > std::ssize(buffer); }
};

inline void J2KByteSink_Init(J2KByteSink& sink, std::span<std::uint8_t> buffer)
{
    sink = {buffer};
}

// A sink that holds no stream: it counts from all ones.
inline void J2KByteSink_Reset(J2KByteSink& sink)
{
    sink = {.buffer = {}, .count = -1};
}

inline std::int64_t J2KByteSink_Count(const J2KByteSink& sink)
{
    return sink.count;
}

// Fills in a field of `size` bytes anywhere in the stream.
inline void J2KByteSink_Patch(J2KByteSink& sink, std::int64_t position, std::int64_t value, int size)
{
    for (int i = 0; i < size && position + i < std::ssize(sink.buffer); ++i)
        sink.buffer[position + i] = static_cast<std::uint8_t>(value >> (8 * (size - 1 - i)));
}

inline void J2KByteSink_PutField(J2KByteSink& sink, std::int64_t value, int size)
{
    J2KByteSink_Patch(sink, sink.count, value, size);
    sink.count += size;
}

inline void J2KByteSink_PutByte(J2KByteSink& sink, std::int64_t value)
{
    J2KByteSink_PutField(sink, value, 1);
}

inline void J2KByteSink_PutU16(J2KByteSink& sink, std::int64_t value)
{
    J2KByteSink_PutField(sink, value, 2);
}

inline void J2KByteSink_PutU32(J2KByteSink& sink, std::int64_t value)
{
    J2KByteSink_PutField(sink, value, 4);
}

inline void J2KByteSink_PutBytes(J2KByteSink& sink, ByteSpan bytes)
{
    const std::int64_t room = std::ssize(sink.buffer) - sink.count;
    if (room > 0)
        std::copy_n(bytes.data(), std::min<std::int64_t>(room, std::ssize(bytes)), sink.buffer.data() + sink.count);
    sink.count += std::ssize(bytes);
}

// A marker segment: the marker, the length, and whatever `writePayload` puts into the sink.
template <typename WritePayload>
void J2KByteSink_PutSegment(J2KByteSink& sink, J2KMarker marker, WritePayload&& writePayload)
{
    J2KByteSink_PutU16(sink, marker);
    const std::int64_t lengthPosition = sink.count;
    J2KByteSink_PutU16(sink, 0);
    const std::int64_t payloadPosition = sink.count;
    writePayload();
    Require(sink.count - payloadPosition <= kMaxSegmentPayload, kBadStructure);
    J2KByteSink_Patch(sink, lengthPosition, sink.count - lengthPosition, 2);
}

} // namespace vorn::j2k
