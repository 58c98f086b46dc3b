// What a data set says about the video frames in it.
#pragma once

#include "dicomwriter/compression/compression_mode.h"
#include "dicomwriter/dataset/data_set.h"

namespace vorn {

// The samples of a stored frame.
struct SampleFormat {
    int samplesPerPixel = 1;
    int bitsAllocated = 8;
    int bitsStored = 8;
    int highBit = 7;

    static SampleFormat Of(const VideoFormat& video);

    bool operator==(const SampleFormat&) const = default;
};

// Writes the transfer syntax, the Image Pixel module (PS3.3 C.7.6.3) and the grey attributes, in place of what a
// template said about its own pixels. False when the library refuses a value.
bool UpdateImagePixelModule(const DataSet& dataSet, const VideoFormat& video, const SampleFormat& samples,
                            CompressionMode mode);

// Plain Secondary Capture is a class for one frame: validators reject more, and some toolkits will not convert them.
// This names the multi-frame class (PS3.3 A.8.3 to A.8.5) for the samples instead. There is none for palette colour.
// False when the library refuses a value.
bool ChooseMultiFrameClass(const DataSet& dataSet, const VideoFormat& video, const SampleFormat& samples);

// Lossy Image Compression, its ratio and its method (PS3.3 C.7.6.1.1.5) as the frames of this recording have them, in
// place of what a template says of its own pixels. `method` is a defined term of C.7.6.1.1.5.1, or null for frames
// stored without loss, which have none of the three. The ratio is that of the frames' size uncompressed to the bytes
// stored for them; it is left out where either is not known (0). False when the library refuses a value.
bool DescribeLossyCompression(const DataSet& dataSet, const wchar_t* method, std::uint64_t uncompressedBytes,
                              std::uint64_t storedBytes);

// Frame Time, and the pointer that names it as what lies between two frames.
bool SetFrameTime(const DataSet& dataSet, std::int64_t milliseconds);

} // namespace vorn
