/*
 * Turns footage into interlaced raw frames with ffmpeg, then into an H.264 stream with x264,
 * through scratch files.
 */
#include "tests/codecs/h264/x264_interlaced.h"

#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

namespace vorn::test {

Bytes EncodeInterlaced(const std::string& x264Options, int width, int height, int frames)
{
    const Scratch scratch;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Each output frame weaves lines of two source frames, so 12 frames use up 24.
    RunTool({"ffmpeg -v error -i", Path(kFootage), "-vf scale=" + size + ",tinterlace=interleave_top", "-frames:v",
             frames, "-pix_fmt yuv420p -f rawvideo", scratch / "source.yuv"});
    // Without --tff or --bff in x264Options, x264 codes progressive frames.
    RunTool({"x264 --quiet --threads 1 --profile main --input-res", size, x264Options, "-o", scratch / "s.264",
             scratch / "source.yuv"});
    return ReadBytes(scratch / "s.264");
}

} // namespace vorn::test
