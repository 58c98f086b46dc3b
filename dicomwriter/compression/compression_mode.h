// How the frames of a recording are stored.
#pragma once

#include "dicomwriter/automation/codec_settings.h"
#include "dicomwriter/filter/input_format.h"

namespace vorn {

enum class CompressionMode {
    Uncompressed = 0,
    Rle = 1, // has a transfer syntax, but no settings select it
    LosslessJpeg = 2,
    Jpeg = 3,
    LosslessJpeg2000 = 6,
    Jpeg2000 = 7,
};

const wchar_t* TransferSyntaxOf(CompressionMode mode);
// The Lossy Image Compression Method of a mode that loses (PS3.3 C.7.6.1.1.5.1), else null.
const wchar_t* LossyMethodOf(CompressionMode mode);

// Packed YUV goes to the JPEG 4:2:2 coder as it is; for every other mode it becomes RGB first.
bool ConvertsYuv(const VideoFormat& video, const MQZRCodecSettings& codec);

// The mode for this input. Where the input leaves no choice, the settings are changed to say what is done.
CompressionMode ChooseCompressionMode(const VideoFormat& video, MQZRCodecSettings& codec);

} // namespace vorn
