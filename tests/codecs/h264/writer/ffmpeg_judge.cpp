#include "tests/codecs/h264/writer/ffmpeg_judge.h"

#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

namespace vorn::test::h264w {

Judged DecodeWithFfmpeg(const Bytes& stream)
{
    const Scratch scratch;
    WriteBytes(scratch / "stream.264", stream);
    // Every decoded frame once, none dropped or repeated to fill a frame rate; numbered anew, since the times that
    // FFmpeg gives a raw stream's field pairs repeat, and the muxer drops a frame whose time repeats.
    Judged judged;
    judged.complaints =
        RunTool({"ffmpeg -nostdin -v error -f h264 -i", scratch / "stream.264",
                 "-vf setpts=N -fps_mode passthrough -f rawvideo -pix_fmt yuv420p", scratch / "out.yuv"});
    judged.yuv = ReadBytes(scratch / "out.yuv");
    return judged;
}

} // namespace vorn::test::h264w
