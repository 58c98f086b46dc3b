/*
 * Runs one stream through FFmpeg and the library, then compares the two outputs as whole buffers.
 */
#include "tests/codecs/h264/decoded_as_ffmpeg.h"

#include "tests/codecs/h264/annexb_decoder.h"
#include "tests/codecs/h264/writer/ffmpeg_judge.h"

#include <gtest/gtest.h>

namespace vorn::test {

// No check here is fatal: after a mismatch the later ones still run and FFmpeg's output is still
// returned.
Bytes ExpectDecodedAsFfmpegDoes(const Bytes& stream, int frames)
{
    const h264w::Judged judged = h264w::DecodeWithFfmpeg(stream);
    EXPECT_EQ(judged.complaints, "");
    const DecodedStream decoded = DecodeAnnexB(stream);
    EXPECT_EQ(decoded.refusedUnits, 0);
    EXPECT_EQ(decoded.frames, frames);
    EXPECT_EQ(decoded.yuv.size(), judged.yuv.size());
    EXPECT_TRUE(decoded.yuv == judged.yuv);
    return judged.yuv;
}

} // namespace vorn::test
