// The MQ coder's state table and inner loop (ISO/IEC 15444-1 C.2). Everything here has internal linkage, because each
// set of kernels compiles its own copy for its own instruction set.
#pragma once

#include "codecs/jpeg2000/block/kernels.h"

namespace vorn::j2k {
namespace {

struct J2KMqState {
    std::uint16_t qe;
    std::uint8_t afterMps;
    std::uint8_t afterLps;
};

constexpr int kMqStateCount = 47;
constexpr int kUniformState = 46;

// Table C.2.
constexpr J2KMqState kMqStates[kMqStateCount] = {
    {0x5601, 1, 1},   {0x3401, 2, 6},   {0x1801, 3, 9},   {0x0AC1, 4, 12},  {0x0521, 5, 29},  {0x0221, 38, 33},
    {0x5601, 7, 6},   {0x5401, 8, 14},  {0x4801, 9, 14},  {0x3801, 10, 14}, {0x3001, 11, 17}, {0x2401, 12, 18},
    {0x1C01, 13, 20}, {0x1601, 29, 21}, {0x5601, 15, 14}, {0x5401, 16, 14}, {0x5101, 17, 15}, {0x4801, 18, 16},
    {0x3801, 19, 17}, {0x3401, 20, 18}, {0x3001, 21, 19}, {0x2801, 22, 19}, {0x2401, 23, 20}, {0x2201, 24, 21},
    {0x1C01, 25, 22}, {0x1801, 26, 23}, {0x1601, 27, 24}, {0x1401, 28, 25}, {0x1201, 29, 26}, {0x1101, 30, 27},
    {0x0AC1, 31, 28}, {0x09C1, 32, 29}, {0x08A1, 33, 30}, {0x0521, 34, 31}, {0x0441, 35, 32}, {0x02A1, 36, 33},
    {0x0221, 37, 34}, {0x0141, 38, 35}, {0x0111, 39, 36}, {0x0085, 40, 37}, {0x0049, 41, 38}, {0x0025, 42, 39},
    {0x0015, 43, 40}, {0x0009, 44, 41}, {0x0005, 45, 42}, {0x0001, 45, 43}, {0x5601, 46, 46},
};

// A context is one word: Qe in the high half, and in the low half its place among the transitions. The place is odd
// when the more probable decision is 1, so flipping it by a decision makes it odd for the less probable one.
constexpr std::uint32_t J2KMq_InitContext(int state, int mps)
{
    return std::uint32_t{kMqStates[state].qe} << 16 | state << 2 | mps << 1 | mps;
}

struct J2KMqTransitions {
    std::uint32_t next[4 * kMqStateCount];
};

constexpr J2KMqTransitions J2KMq_BuildStateTable()
{
    J2KMqTransitions table{};
    for (int state = 0; state < kMqStateCount; ++state) {
        const bool switches = kMqStates[state].qe == kMqStates[0].qe && state != kUniformState;
        for (int mps = 0; mps < 2; ++mps) {
            table.next[4 * state + 2 * mps] = J2KMq_InitContext(kMqStates[state].afterMps, mps);
            table.next[4 * state + 2 * mps + 1] = J2KMq_InitContext(kMqStates[state].afterLps, mps ^ switches);
        }
    }
    return table;
}

constexpr J2KMqTransitions kMqTransitions = J2KMq_BuildStateTable();

constexpr int kCarryBit = 27;

// After 0xFF a byte takes seven bits only, and its top bit catches the carry.
inline void J2KMq_ByteOut(J2KMqRegisters& coder)
{
    if (coder.held != 0xFF) {
        coder.held += coder.c >> kCarryBit;
        coder.c &= (1U << kCarryBit) - 1;
    }
    *coder.next++ = static_cast<std::uint8_t>(coder.held);
    coder.ct = coder.held == 0xFF ? 7 : 8;
    coder.held = coder.c >> (kCarryBit - coder.ct);
    coder.c &= (1U << (kCarryBit - coder.ct)) - 1;
}

// Decisions are as good as random, so each choice is made by a mask and not by a branch.
inline void J2KMq_Encode(J2KMqRegisters& registers, std::uint32_t* contexts, const std::uint8_t* symbols,
                         std::size_t count)
{
    J2KMqRegisters coder = registers;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t symbol = symbols[i];
        const std::uint32_t context = contexts[symbol >> 1];
        const std::uint32_t transition = (context & 0xFF) ^ (symbol & 1);
        const std::uint32_t qe = context >> 16;

        // The less probable decision takes the lower part of the interval, unless that is the larger one.
        const std::uint32_t upperPart = coder.a - qe;
        const std::uint32_t takesUpper = ((upperPart < qe) ^ (transition & 1)) - 1;
        coder.a = qe ^ ((qe ^ upperPart) & takesUpper);
        coder.c += qe & takesUpper;

        const std::uint32_t keepsState = -(coder.a >> 15);
        const std::uint32_t next = kMqTransitions.next[transition];
        contexts[symbol >> 1] = next ^ ((next ^ context) & keepsState);

        int shift = __builtin_clz(coder.a) - 16;
        coder.a <<= shift;
        while (shift >= coder.ct) {
            shift -= coder.ct;
            coder.c <<= coder.ct;
            J2KMq_ByteOut(coder);
        }
        coder.c <<= shift;
        coder.ct -= shift;
    }
    registers = coder;
}

} // namespace
} // namespace vorn::j2k
