// Copying and clearing the contents of media samples.
#pragma once

#include "dshow/media_type.h"

#include <cstddef>

namespace vorn {

enum SampleProperty : unsigned {
    kSampleTimes = 0x01,
    kSampleMediaTimes = 0x02,
    kSampleMediaType = 0x04,
    kSamplePreroll = 0x08,
    kSampleDiscontinuity = 0x10,
    kSampleSyncPoint = 0x20,
    kSampleData = 0x40, // as much as the target holds
};

HRESULT CopySampleProperties(IMediaSample& source, IMediaSample& target, unsigned properties);

// Strides may be negative. The result is 0, or -1 when a plane is missing.
int CopyPlane(const BYTE* source, std::ptrdiff_t sourceStride, BYTE* target, std::ptrdiff_t targetStride, int rows,
              std::ptrdiff_t rowBytes);
void CopyRowsFlipped(BYTE* target, const BYTE* source, std::ptrdiff_t rowBytes, int rows);

// Makes a frame black: for a sample, over its actual length.
void FillBlackBuffer(const AM_MEDIA_TYPE& type, std::span<BYTE> frame);
HRESULT FillBlack(const AM_MEDIA_TYPE& type, IMediaSample& sample);

} // namespace vorn
