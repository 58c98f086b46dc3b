// Short videos for the example to record, and their frames as ffmpeg decodes them.
#pragma once

#include "tests/dicomwriter/support/dicom_file.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace vorn::test {

inline constexpr int kClipFrames = 7;

// `options` are ffmpeg's, for the size, the rate and the codec.
inline Path MakeVideo(const Path& file, const char* options)
{
    RunTool({"ffmpeg -v error -f lavfi -i testsrc -frames:v", kClipFrames, options, file});
    return file;
}

// `format` is "ppm" for colour and "pgm" for grey.
inline void ExpectFramesOf(const Path& video, const std::vector<Image>& frames, const std::string& format = "ppm")
{
    const Scratch decoded;
    RunTool({"ffmpeg -v error -i", video, "-start_number 0 -vf", format == "ppm" ? "format=bgr24,format=rgb24" : "null",
             decoded / ("%d." + format)});
    ASSERT_EQ(std::ssize(frames), kClipFrames);
    for (int index = 0; index < kClipFrames; ++index)
        EXPECT_EQ(Psnr(ReadPnm(decoded / (std::to_string(index) + '.' + format)), frames[index]), kExact) << index;
}

} // namespace vorn::test
