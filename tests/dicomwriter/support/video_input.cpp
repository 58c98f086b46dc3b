/*
 * Turns pictures into the bytes of a chosen input format, and works out what those bytes should
 * look like once decoded. A table gives each input its subtype, coding, depth and height sign, and
 * the coding selects one of the converters. Lossy converters replace the picture they are given
 * with the decoded result, so a clip's pictures match its frames and not the original scene.
 * Generated clips are windows that move across one wide scene, and they go through the same
 * conversion as pictures supplied by a test.
 */
#include "tests/dicomwriter/support/video_input.h"

#include "dshow/video_format.h"
#include "tests/dicomwriter/support/dicom_file.h"
#include "tests/support/scratch.h"

#include <uuids.h>

#include <algorithm>
#include <cmath>

namespace vorn::test {
namespace {

constexpr int kFrameCount = 3;
constexpr REFERENCE_TIME kFrameTime = 40 * kMillisecond;

enum class Coding {
    Bitmap,
    Palette,
    Yuv,
    Jpeg,
};

struct Format {
    GUID subtype;
    Coding coding;
    int bitCount;
    // Becomes the sign of the height in the media type; -1 announces a negative height.
    int heightSign = 1;
};

// The enum value is the index, so the table must keep the order of Input. Uyvy, for example, is 10
// and takes the eleventh entry. A new input needs its entry at the same position.
Format FormatOf(Input input)
{
    const Format formats[] = {
        {MEDIASUBTYPE_RGB24, Coding::Bitmap, 24},    {MEDIASUBTYPE_RGB24, Coding::Bitmap, 24, -1},
        {MEDIASUBTYPE_RGB8, Coding::Bitmap, 8},      {MEDIASUBTYPE_RGB8, Coding::Bitmap, 8, -1},
        {MEDIASUBTYPE_RGB8, Coding::Palette, 8},     {MEDIASUBTYPE_RGB8, Coding::Palette, 8},
        {FourCcSubtype("VGRY"), Coding::Bitmap, 16}, {FourCcSubtype("VGRY"), Coding::Bitmap, 16, -1},
        {FourCcSubtype("YUY2"), Coding::Yuv, 16},    {FourCcSubtype("YUY2"), Coding::Yuv, 16, -1},
        {FourCcSubtype("UYVY"), Coding::Yuv, 16},    {FourCcSubtype("MJPG"), Coding::Jpeg, 24},
        {FourCcSubtype("JPEG"), Coding::Jpeg, 24},   {FourCcSubtype("JPEG"), Coding::Jpeg, 8},
        {FourCcSubtype("Vjpg"), Coding::Jpeg, 24},
    };
    return formats[static_cast<int>(input)];
}

// Entries of four bytes: blue, green, red and 0.
Bytes PaletteOf(Input input)
{
    Bytes palette;
    for (int index = 0; index < 256; ++index) {
        // Inverted grey turns index 0 into 255. In the colour palette index 100 gives red 100,
        // green 300 - 256 = 44 and blue 155, so that swapped channels would show.
        const auto grey = static_cast<std::uint8_t>(input == Input::InvertedGreyPalette ? 255 - index : index);
        const bool colour = input == Input::ColourPalette;
        palette.insert(palette.end(),
                       {std::uint8_t(colour ? 255 - grey : grey), std::uint8_t(colour ? grey * 3 : grey), grey, 0});
    }
    return palette;
}

Image ThroughPalette(const Image& indices, const Bytes& palette)
{
    Image image(indices.width, indices.height, 3);
    // Three samples in a row share one index. Offsets 2, 1 and 0 pick red, green and blue out of
    // an entry that is stored blue first.
    for (std::size_t at = 0; at < image.samples.size(); ++at)
        image.samples[at] = palette[4 * indices.samples[at / 3] + 2 - at % 3];
    return image;
}

// The picture, seen from a little further right.
Image Window(const Image& whole, int left, int width)
{
    Image image(width, whole.height, whole.channels, whole.bits);
    for (int y = 0; y < image.height; ++y) {
        // Counts samples, not pixels: row 1 of a scene 150 wide, with left at 8, starts at 158
        // times the number of channels. The window must lie inside the scene, as nothing is
        // clipped here.
        const auto row = whole.samples.begin() + (y * whole.width + left) * whole.channels;
        std::copy_n(row, width * whole.channels, &image.At(0, y));
    }
    return image;
}

// Padding is filled with a value that would show if it were taken for pixels.
Bytes AsBitmap(const Image& image)
{
    Bytes bytes;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Channels go out in reverse, so RGB becomes blue, green, red. Samples of 16 bits go
            // out with the low byte first.
            for (int channel = image.channels - 1; channel >= 0; --channel) {
                for (int shift = 0; shift < image.bits; shift += 8)
                    bytes.push_back(static_cast<std::uint8_t>(image.At(x, y, channel) >> shift));
            }
        }
        // Rounds the row up to four bytes: 126 RGB pixels take 378 bytes and get 2 of padding.
        // Rounding the total size works because all earlier rows already end on a multiple of
        // four.
        bytes.resize((bytes.size() + 3) / 4 * 4, 0xEE);
    }
    return bytes;
}

// FFmpeg makes the YUV frame, and says what it looks like.
Bytes AsYuv(Image& picture, const char* pixelFormat)
{
    const Scratch scratch;
    WritePnm(scratch / "in.ppm", picture);
    const std::string size = std::to_string(picture.width) + 'x' + std::to_string(picture.height);
    // The first call makes the frame and the second decodes it again. A raw file has no header, so
    // size and pixel format have to be repeated for the second call.
    RunTool({"cd", scratch.Folder(), "&& ffmpeg -v error -i in.ppm -f rawvideo -pix_fmt", pixelFormat,
             "frame.yuv && ffmpeg -v error -f rawvideo -s", size, "-pix_fmt", pixelFormat,
             "-i frame.yuv -sws_flags neighbor+accurate_rnd+full_chroma_int out.ppm"});
    // Conversion to YUV loses colour detail, so the picture becomes what the frame really holds.
    picture = ReadPnm(scratch / "out.ppm");
    return ReadBytes(scratch / "frame.yuv");
}

Bytes WithoutHuffmanTables(Bytes jpeg)
{
    constexpr int kHuffmanTables = 0xC4;
    constexpr int kStartOfScan = 0xDA;
    // Starts behind the two bytes of the start-of-image marker. A segment's length is stored high
    // byte first and counts its own two bytes but not the marker, so 01 A2 means 418 and the next
    // segment is 420 bytes on. The walk has to end at the start of scan, because the coded data
    // after it has no such lengths.
    for (auto segment = jpeg.begin() + 2; segment[1] != kStartOfScan;) {
        const auto next = segment + 2 + (segment[2] << 8 | segment[3]);
        // Erasing moves the later segments down and makes `next` invalid, so the walk goes on from
        // the iterator that erase returns.
        segment = segment[1] == kHuffmanTables ? jpeg.erase(segment, next) : next;
    }
    return jpeg;
}

Bytes AsJpeg(Image& picture, Input input)
{
    const Scratch scratch;
    WritePnm(scratch / "in.pnm", picture);
    // The picture stays as it is, since this coding loses nothing. DCMTK writes the JPEG stream
    // inside a DICOM file, from which the first fragment is taken.
    if (input == Input::LosslessJpeg) {
        RunTool({"cd", scratch.Folder(), "&& gdcmimg in.pnm in.dcm && dcmcjpeg in.dcm lossless.dcm"});
        return DicomFile(scratch / "lossless.dcm").Fragments().at(0);
    }
    RunTool({"cd", scratch.Folder(), "&& cjpeg -sample 2x1 in.pnm >frame.jpg && djpeg frame.jpg >out.pnm"});
    // The expected picture is decoded while the stream still has its Huffman tables; they are
    // removed only from the bytes that are returned.
    picture = ReadPnm(scratch / "out.pnm");
    const Bytes jpeg = ReadBytes(scratch / "frame.jpg");
    return input == Input::MotionJpeg ? WithoutHuffmanTables(jpeg) : jpeg;
}

} // namespace

Clip ClipOf(Input input, std::vector<Image> pictures)
{
    const Format format = FormatOf(input);
    // Only these two subtypes store the bottom row first when the height is positive. The other
    // formats keep the top row first whatever the sign.
    const bool bitmap = format.subtype == MEDIASUBTYPE_RGB24 || format.subtype == MEDIASUBTYPE_RGB8;
    const Bytes palette = format.subtype == MEDIASUBTYPE_RGB8 ? PaletteOf(input) : Bytes();

    std::vector<Bytes> frames;
    for (Image& picture : pictures) {
        if (format.coding == Coding::Yuv)
            frames.push_back(AsYuv(picture, input == Input::Uyvy ? "uyvy422" : "yuyv422"));
        else if (format.coding == Coding::Jpeg)
            frames.push_back(AsJpeg(picture, input));
        else
            frames.push_back(AsBitmap(bitmap && format.heightSign > 0 ? UpsideDown(picture) : picture));
        // The frame has to be made first, because it holds the indices that this replaces with
        // RGB.
        if (format.coding == Coding::Palette)
            picture = ThroughPalette(picture, palette);
    }
    // There must be at least one picture, and the first one sets the size for the whole clip.
    const Image& first = pictures.front();
    // The parts in braces are evaluated from left to right, so `first` is read before the pictures
    // it refers to are moved away.
    return {
        VideoType(format.subtype, first.width, first.height * format.heightSign, format.bitCount, kFrameTime, palette),
        std::move(frames), std::move(pictures)};
}

Clip MakeClip(Input input, Content content, int width, int height)
{
    constexpr int kPan = 8;
    const Format format = FormatOf(input);
    // YUV has 16 bits a pixel in the stream, but its pictures are RGB with 8 bits a sample.
    // Palette input has one channel, which holds the indices.
    const bool colour = format.bitCount == 24 || format.coding == Coding::Yuv;
    const int channels = colour ? 3 : 1;
    const int bits = colour ? 8 : format.bitCount;
    // With the default width the scene is 126 + 3 * 8 = 150 wide. The windows start at 0, 8 and
    // 16, and the last ends at 142.
    const int sceneWidth = width + kPan * kFrameCount;
    const Image scene = content == Content::Noise ? Noise(sceneWidth, height, channels, bits)
                                                  : Photograph(sceneWidth, height, channels, bits);
    std::vector<Image> pictures(kFrameCount);
    for (int frame = 0; frame < kFrameCount; ++frame)
        pictures[frame] = Window(scene, kPan * frame, width);
    return ClipOf(input, std::move(pictures));
}

Image UpsideDown(const Image& image)
{
    Image turned = image;
    const int rowLength = image.width * image.channels;
    // Row 0 lands in row height - 1, and an odd middle row stays in place. Reading from the
    // original keeps rows from being overwritten before they are copied.
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.samples[std::size_t(y) * rowLength], rowLength, &turned.At(0, image.height - 1 - y));
    return turned;
}

} // namespace vorn::test
