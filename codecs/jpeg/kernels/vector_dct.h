// The transforms of the default level over `Words`, a vector of one or two halves of eight 16-bit words. Each half
// holds a row of a block of its own. Every instantiation is local to the file that defines its `Words`.
#pragma once

#include "codecs/jpeg/kernels/dct_stages.h"
#include "codecs/jpeg/kernels/kernels.h"

namespace vorn::jpeg {

// Entry i of the result is entry from[i] of the source.
struct Permutation {
    int from[kBlockSize];
};

consteval Permutation TransposedToZigzag()
{
    Permutation order{};
    for (int k = 0; k < kBlockSize; ++k)
        order.from[k] = kZigzag[k] % kBlockSide * kBlockSide + kZigzag[k] / kBlockSide;
    return order;
}

consteval Permutation ZigzagToNatural()
{
    Permutation order{};
    for (int k = 0; k < kBlockSize; ++k)
        order.from[kZigzag[k]] = k;
    return order;
}

inline constexpr Permutation kTransposedToZigzag = TransposedToZigzag();
inline constexpr Permutation kZigzagToNatural = ZigzagToNatural();

template <class Words>
struct VectorDct {
    using Block = Words[kBlockSide];

    // floor(x * constant / 2^15), by an unsigned product of x + 2^15.
    struct ForwardRule {
        static Words Times(Words x, int constant)
        {
            return (x ^ Words::All(INT16_MIN)).TimesHighUnsigned(Words::All(2 * constant)) - Words::All(constant);
        }
    };

    struct InverseRule {
        static Words Times(Words x, int constant) { return ForwardRule::Times(x + x, constant); }
    };

    // Three perfect shuffles of the words of all rows.
    [[gnu::always_inline]] static void Transpose(Block& rows)
    {
        for (int round = 0; round < 3; ++round) {
            Block mixed;
            for (int i = 0; i < kBlockSide / 2; ++i) {
                mixed[2 * i] = rows[i].InterleaveLow(rows[i + kBlockSide / 2]);
                mixed[2 * i + 1] = rows[i].InterleaveHigh(rows[i + kBlockSide / 2]);
            }
            for (int i = 0; i < kBlockSide; ++i)
                rows[i] = mixed[i];
        }
    }

    static Words TableRow(const std::int16_t* table, int row)
    {
        return Words::Load(table + row * kBlockSide, table + row * kBlockSide);
    }

    // The last block of an odd count fills both halves.
    template <class Transform>
    static void ForEachBlock(const BlockRun& run, Transform transform)
    {
        const BlockRun blocks = run;
        for (int i = 0; i < blocks.count; i += Words::kHalves) {
            const std::int16_t* from = blocks.from + i * blocks.stride;
            std::int16_t* to = blocks.to + i * blocks.stride;
            const std::ptrdiff_t second = i + 1 < blocks.count ? blocks.stride : 0;
            Block rows;
            for (int row = 0; row < kBlockSide; ++row)
                rows[row] = Words::Load(from + row * kBlockSide, from + row * kBlockSide + second);
            transform(rows);
            for (int row = 0; row < kBlockSide; ++row)
                rows[row].Store(to + row * kBlockSide, to + row * kBlockSide + second);
        }
    }

    template <int kQuantShift>
    static void ForwardWith(const BlockRun& run, const JpegEncoderQuantRecord& record)
    {
        ForEachBlock(run, [&](Block& rows) {
            ForwardStage<Pass::First, ForwardRule>(rows);
            Transpose(rows);
            ForwardStage<Pass::Second, ForwardRule>(rows);
            Words::template Permute<kTransposedToZigzag>(rows);
            for (int row = 0; row < kBlockSide; ++row)
                rows[row] = rows[row].template TimesRounded<kQuantShift>(TableRow(record.zigzagMultipliers, row));
        });
    }

    static void Forward(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit)
    {
        if (twelveBit)
            ForwardWith<kQuantShift12>(run, record);
        else
            ForwardWith<kQuantShift8>(run, record);
    }

    static void Inverse(const BlockRun& run, const JpegDecoderQuantRecord& record)
    {
        ForEachBlock(run, [&](Block& rows) {
            for (int row = 0; row < kBlockSide; ++row) {
                rows[row] = rows[row].TimesLow(TableRow(record.whole, row)) +
                            rows[row].template TimesRounded<15>(TableRow(record.fraction, row));
            }
            Words::template Permute<kZigzagToNatural>(rows);
            InverseStage<InverseRule>(rows);
            Transpose(rows);
            InverseStage<InverseRule>(rows);
            Transpose(rows);
            for (Words& row : rows)
                row = row.Clamp(kInverseMin, kInverseMax) << kInverseShift;
        });
    }
};

// The low word of (a * b + half) >> kShift, from the two halves of the product.
template <int kShift, class Words>
Words RoundedProduct(Words a, Words b)
{
    const Words lowBits = a.TimesLow(b).ShiftRightUnsigned(kShift - 1);
    return (a.TimesHigh(b) << (16 - kShift)) + ((lowBits + Words::All(1)) >> 1);
}

} // namespace vorn::jpeg
