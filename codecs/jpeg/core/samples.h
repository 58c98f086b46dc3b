// Samples of more than eight bits in a row of bytes, which need not be aligned.
#pragma once

#include <cstdint>

namespace vorn::jpeg {

inline int GetWord(const std::uint8_t* row, int x)
{
    return row[2 * x] | row[2 * x + 1] << 8;
}

inline void SetWord(std::uint8_t* row, int x, int value)
{
    row[2 * x] = static_cast<std::uint8_t>(value);
    row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline int GetPacked12(const std::uint8_t* row, int x)
{
    const int word = GetWord(row + 3 * x / 2, 0);
    return x % 2 ? word >> 4 : word & 0xFFF;
}

// Keeps the half byte that belongs to the neighbour.
inline void SetPacked12(std::uint8_t* row, int x, int value)
{
    std::uint8_t* bytes = row + 3 * x / 2;
    const int word = GetWord(bytes, 0);
    SetWord(bytes, 0, x % 2 ? (word & 0x000F) | value << 4 : (word & 0xF000) | (value & 0xFFF));
}

} // namespace vorn::jpeg
