// Turns the frames of one run into the bytes that are stored for them.
#pragma once

#include "dicomwriter/compression/compression_mode.h"

#include <memory>

namespace vorn {

class CLoader;

class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // Never changes the input, which a preview may share. The result lasts until the next call, and may be the input.
    virtual HRESULT CompressFrame(ByteSpan input, ByteSpan& stored) = 0;

    virtual HRESULT End() { return S_OK; }
};

// Uncompressed input must come as whole bitmaps. The front end may adjust the settings, or refuse them with one of its
// codes.
HRESULT MakeFrameEncoder(const CLoader& loader, const VideoFormat& video, CompressionMode mode,
                         MQZRCodecSettings& codec, std::unique_ptr<FrameEncoder>& encoder);

} // namespace vorn
