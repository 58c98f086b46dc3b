// Streams made by ffmpeg, and what ffprobe finds in them.
#pragma once

#include "tests/support/files.h"

namespace vorn::test {

struct StreamRecipe {
    std::string picture; // size and rate, as "720x576:rate=25"
    std::string coding;  // ffmpeg's options for the codecs and the container
    std::string sound{}; // sampling rate and layout, as "48000,aformat=cl=stereo"; empty for a silent stream
    int frames = 13;
};

struct SampleStream {
    Bytes bytes;
    int decodedFrames;
};

SampleStream MakeStream(const StreamRecipe& recipe);

// How many frames ffprobe decodes from a stream in the given format.
int DecodedFrames(const Bytes& stream, const std::string& format);

// An elementary audio stream of half a second.
Bytes MakeSound(const std::string& sound, const std::string& coding);

} // namespace vorn::test
