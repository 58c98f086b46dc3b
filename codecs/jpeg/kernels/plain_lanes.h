// What the plain transforms compute with: numbers that wrap like a lane of a register, in a block's rows or columns.
#pragma once

#include "codecs/jpeg/tables/block.h"

namespace vorn::jpeg {

// Every operation works in 64 bits and narrows in the constructor, so a result too large for T
// wraps: as Lane16, 32767 + 1 gives -32768. A product is narrowed at once too, so its high bits
// must be taken from Wide() operands.
template <class T>
struct Wrapping {
    Wrapping() = default;
    Wrapping(std::int64_t wide) : value(static_cast<T>(wide)) {}

    std::int64_t Wide() const { return value; }
    Wrapping operator+(Wrapping other) const { return Wide() + other.value; }
    Wrapping operator-(Wrapping other) const { return Wide() - other.value; }
    Wrapping operator*(int factor) const { return Wide() * factor; }
    Wrapping operator>>(int bits) const { return Wide() >> bits; }

    T value;
};

using Lane16 = Wrapping<std::int16_t>;
using Lane32 = Wrapping<std::int32_t>;
using Lane64 = Wrapping<std::int64_t>;

enum class Along {
    Rows,
    Columns,
};

template <class Lane>
void ApplyStage(Lane (&block)[kBlockSize], Along along, void (&stage)(Lane (&)[kBlockSide]))
{
    // A row starts at index * 8 with its entries 1 apart, a column at index * 1 with its entries 8
    // apart; 8 / step gives both starts.
    const int step = along == Along::Rows ? 1 : kBlockSide;
    for (int index = 0; index < kBlockSide; ++index) {
        Lane* const first = block + index * (kBlockSide / step);
        Lane line[kBlockSide];
        for (int i = 0; i < kBlockSide; ++i)
            line[i] = first[i * step];
        stage(line);
        for (int i = 0; i < kBlockSide; ++i)
            first[i * step] = line[i];
    }
}

} // namespace vorn::jpeg
