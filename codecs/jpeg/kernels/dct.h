// The plain transforms, with quantisation. Those of the three processor levels differ slightly in their rounding.
#pragma once

#include "codecs/jpeg/kernels/kernels.h"

namespace vorn::jpeg {

void JpegFdctScalar(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit);
void JpegFdctMmx(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit);
void JpegFdctSse(const BlockRun& run, const JpegEncoderQuantRecord& record, bool twelveBit);

void JpegIdctScalar(const BlockRun& run, const JpegDecoderQuantRecord& record);
void JpegIdctMmx(const BlockRun& run, const JpegDecoderQuantRecord& record);
void JpegIdctSse(const BlockRun& run, const JpegDecoderQuantRecord& record);
void JpegIdctScalarZigzag(const BlockRun& run, const JpegDecoderQuantRecord& record); // 12-bit samples, at any level

// Copies `count` bytes between areas that do not overlap. The codec's own copies are std::memcpy, which this is on
// every processor.
void JpegCopyBytesMmx(void* destination, const void* source, std::uint32_t count);

// The fastest kernel that has the level's results.
ForwardDct JpegSelectForwardDct(int simdLevel);
InverseDct JpegSelectInverseDct(int simdLevel, int precision);

} // namespace vorn::jpeg
