// Lines of samples, and the one allocation from which all lines of a tile come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vorn::j2k {

// Lines are first requested and can be used once the arena is reserved. It keeps its block for the next tile.
struct J2KLineArena {
    std::unique_ptr<std::byte[]> block;
    std::size_t capacity = 0;
    std::size_t needed = 0;
};

// Samples are 32 bits wide: integers on the reversible path, floats on the other. A line begins on a 16-byte boundary
// and has spare samples on either side, for the extension of the wavelet.
struct J2KLineBuf {
    static constexpr std::size_t kSampleSize = 4;
    static constexpr std::size_t kSpareSamples = 4;

    const J2KLineArena* arena = nullptr;
    std::size_t offset = 0;
    std::size_t width = 0;
    bool ready = false; // its arena holds a block for it; only the queries below ask

    template <typename Sample>
    std::span<Sample> Samples() const
    {
        static_assert(sizeof(Sample) == kSampleSize);
        return {reinterpret_cast<Sample*>(arena->block.get() + offset), width};
    }
};

inline J2KLineBuf J2KLineBuf_Request(J2KLineArena& arena, std::size_t width)
{
    constexpr std::size_t kSpare = J2KLineBuf::kSpareSamples;
    const J2KLineBuf line{&arena, arena.needed + kSpare * J2KLineBuf::kSampleSize, width};
    arena.needed += (width + 3 * kSpare - 1) / kSpare * kSpare * J2KLineBuf::kSampleSize;
    return line;
}

inline void J2KLineBuf_Clear(J2KLineBuf& line)
{
    line = {};
}

inline void J2KLineBuf_MarkReady(J2KLineBuf& line)
{
    line.ready = line.arena && line.arena->block && line.offset < line.arena->capacity;
}

// The first sample of a ready line, or null.
inline void* J2KLineBuf_Samples32(const J2KLineBuf& line)
{
    return line.ready ? line.arena->block.get() + line.offset : nullptr;
}

// Lines are never 16 bits wide here.
inline void* J2KLineBuf_Samples16(const J2KLineBuf&)
{
    return nullptr;
}

// Ends a round of requests, and with it the life of the previous round's lines.
inline void J2KLineArena_Reserve(J2KLineArena& arena)
{
    if (arena.needed > arena.capacity) {
        arena.block = std::make_unique_for_overwrite<std::byte[]>(arena.needed);
        arena.capacity = arena.needed;
    }
    arena.needed = 0;
}

} // namespace vorn::j2k
