/*
 * Runs the OpenJPEG and FFmpeg command-line tools over streams and pictures, and cuts out the
 * pictures to be coded. The samples travel through PNM files in a scratch directory that each call
 * makes for itself, so calls share no files.
 */
#include "tests/codecs/jpeg2000/decoders.h"

#include "tests/support/scratch.h"

namespace vorn::j2k {

using namespace test;

Image DecodeWithOpenJpeg(const Bytes& stream)
{
    const Scratch scratch;
    WriteBytes(scratch / "in.j2k", stream);
    RunTool({"opj_decompress -i", scratch / "in.j2k", "-o", scratch / "out.pnm"});
    return ReadPnm(scratch / "out.pnm");
}

Image DecodeWithFfmpeg(const Bytes& stream, Depth depth)
{
    const Scratch scratch;
    const Path output = scratch / (depth.channels == 3 ? "out.ppm" : "out.pgm");
    WriteBytes(scratch / "in.j2k", stream);
    RunTool({"ffmpeg -v error -xerror -c:v jpeg2000 -i", scratch / "in.j2k", output});
    Image image = ReadPnm(output);
    // The file may hold more bits than the stream: a 12-bit sample read back as 16 bits is shifted
    // down by 4. The true depth is stored only afterwards, since the shift needs the file's own.
    for (std::uint16_t& sample : image.samples)
        sample >>= image.bits - depth.bits;
    image.bits = depth.bits;
    return image;
}

Bytes EncodeWithOpenJpeg(const Image& image, const std::string& options)
{
    const Scratch scratch;
    WritePnm(scratch / "in.pnm", image);
    RunTool({"opj_compress -i", scratch / "in.pnm", "-o", scratch / "out.j2k", options});
    return ReadBytes(scratch / "out.j2k");
}

Image Crop(const Image& image, int width, int height)
{
    Image part(width, height, image.channels, image.bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The offsets round down: 133 by 101 out of 640 by 480 starts at column 253, row 189.
            for (int c = 0; c < image.channels; ++c)
                part.At(x, y, c) = image.At((image.width - width) / 2 + x, (image.height - height) / 2 + y, c);
        }
    }
    return part;
}

const Image& OddSizedPicture()
{
    static const Image picture = Crop(Photograph(640, 480, 3), 133, 101);
    return picture;
}

} // namespace vorn::j2k
