// Reading one code at a time with a result for each, for callers that want its length and raw bits too.
#pragma once

#include "codecs/h264/bitstream/bitstream.h"

namespace vorn::h264 {

inline constexpr int kPastTheEnd = -1;

// Turns an exp-Golomb code, given by its length and the bits behind its first 1, into one or two values.
using CodeMapping = void (*)(int len, int info, int* value1, int* value2);

struct SyntaxElement {
    int type = 0;
    int value1 = 0;
    int value2 = 0;
    int len = 0;
    int inf = 0;
    CodeMapping mapping = nullptr;
};

// Both return the number of bits read, or kPastTheEnd with nothing written.
int GetBits(const std::uint8_t* buffer, int bitOffset, int* value, int byteCount, int count);
int GetVLCSymbol(const std::uint8_t* buffer, int bitOffset, int* info, int byteCount);

void linfo_ue(int len, int info, int* value1, int* value2);
void linfo_se(int len, int info, int* value1, int* value2);

// Each returns kOk or kPastTheEnd. The first reads `len` bits; the others read one exp-Golomb code and map it.
int readSyntaxElement_FLC(SyntaxElement& element, Bitstream& bits);
int readSyntaxElement_VLC(SyntaxElement& element, Bitstream& bits);
int peek_exp_golomb(SyntaxElement& element, const Bitstream& bits);

// Mappings of the form that holds a coefficient's level and run in a single code. Level 0 ends the block.
void map_levrun_inter(int len, int info, int* level, int* run);
void map_levrun_chroma_dc(int len, int info, int* level, int* run);

} // namespace vorn::h264
