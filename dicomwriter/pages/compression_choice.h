// The compression settings as the page shows them, and their passage from and to the writer.
#pragma once

#include "dicomwriter/automation/codec_settings.h"

#include <optional>

namespace vorn {

// Lossless coding, which the writer knows as a format with QFactor 0 that records without loss, is a format of its own
// here. A quality is shown from 2 on.
struct CompressionChoice {
    long format = MQZR_FORMAT_UNCOMPRESSED;
    long quality = kLosslessQFactor;
    bool enabled = true;
    bool flipYuv = false;

    // The writer's Format and QFactor as they were found, and as they were shown: what the user leaves as it was shown
    // is put back as it was found.
    struct Found {
        long format;
        long quality;
        long shownFormat;
        long shownQuality;
    };
    std::optional<Found> found = std::nullopt;

    static CompressionChoice From(IMQZREncoderOption& options);
    HRESULT PutTo(IMQZREncoderOption& options) const;

    bool UsesQuality() const;

    // Keeps a lossy JPEG format that the mask allows, else takes the best one that it does. Where it allows none, the
    // frames stay uncompressed if they are and may, and are otherwise coded losslessly.
    void ResolveFormat(long formatMask);
};

} // namespace vorn
