// The compression settings as the page shows them, and their passage from and to the writer.
#pragma once

#include "dicomwriter/automation/codec_settings.h"

namespace vorn {

// Lossless coding, which the writer knows as a lossy format with QFactor 0, is a format of its own here.
struct CompressionChoice {
    long format = MQZR_FORMAT_UNCOMPRESSED;
    long quality = kLosslessQFactor;
    bool enabled = true;
    bool flipYuv = false;

    static CompressionChoice From(IMQZREncoderOption& options);
    HRESULT PutTo(IMQZREncoderOption& options) const;

    bool UsesQuality() const;

    // Keeps a lossy JPEG format that the mask allows, else takes the best one that it does. Where it allows none, the
    // frames stay uncompressed if they are and may, and are otherwise coded losslessly.
    void ResolveFormat(long formatMask);
};

} // namespace vorn
