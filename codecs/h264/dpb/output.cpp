/*
 * Hands a decoded picture to the caller's buffers: it fills in the descriptor's order count and
 * frame information, checks the sizes, then copies the three planes. Rows are written tightly
 * packed at the plane's width. With line doubling, the picture is stretched vertically by
 * interpolation instead of copied. The return value is an error, a byte count or a fixed result
 * for doubled output.
 */
#include "codecs/h264/dpb/output.h"

#include "codecs/h264/decoder.h"
#include "trace/trace.h"

#include <algorithm>
#include <cstring>

namespace vorn::h264 {

namespace {

constexpr int kLineDoubledResult = 200;
constexpr int kMacroblockRows = 16;

std::uint32_t CodingTypeOf(int sliceType)
{
    switch (sliceType) {
    case B_SLICE:
        return kCodingTypeB;
    case I_SLICE:
    case SI_SLICE:
        return kCodingTypeI;
    default:
        return kCodingTypeP;
    }
}

// Going row by row drops whatever lies between the rows in the plane; the result is the number of
// bytes written.
int CopyPlane(const Plane& plane, int rows, std::uint8_t* destination)
{
    for (int y = 0; y < rows; ++y)
        std::memcpy(destination + static_cast<std::ptrdiff_t>(y) * plane.width, plane.Row(y), plane.width);
    return rows * plane.width;
}

// Each source row, then its average with the next; the row below the last is the last again.
void DoubleLines(const Plane& plane, int outputRows, std::uint8_t* destination)
{
    for (int out = 0; out < outputRows; ++out) {
        // With a plane of 4 rows, output row 3 averages rows 1 and 2, while row 7 averages row 3
        // with itself. Further rows repeat the last one.
        const int source = std::min(out / 2, plane.height - 1);
        const std::uint8_t* row = plane.Row(source);
        std::uint8_t* target = destination + static_cast<std::ptrdiff_t>(out) * plane.width;
        if (out % 2 == 0) {
            std::memcpy(target, row, plane.width);
        } else {
            const std::uint8_t* next = plane.Row(std::min(source + 1, plane.height - 1));
            for (int x = 0; x < plane.width; ++x)
                target[x] = static_cast<std::uint8_t>((row[x] + next[x]) >> 1);
        }
    }
}

} // namespace

int write_out_picture(const StorablePicture& picture, H264OutputDescriptor& descriptor)
{
    // These are set before the size checks, so the descriptor is updated even when kSizeMismatch
    // is returned.
    descriptor.poc = picture.poc;
    descriptor.frameInfo = picture.frameInfo;
    descriptor.frameInfo.codingType = CodingTypeOf(picture.slice_type);
    // The wanted height is rounded up to whole macroblock rows: 1080 gives 1088, and with a shift
    // of 1, 540 gives 544.
    const int limit =
        ((descriptor.height >> descriptor.lineDoublingShift) + kMacroblockRows - 1) & ~(kMacroblockRows - 1);
    if (descriptor.width != picture.size_x)
        return kSizeMismatch;
    if (limit > picture.size_y) {
        TraceFormat("\n h264 error: vertical size is wrong...");
        return kSizeMismatch;
    }
    // Nothing is written here, yet the result is the sample count of the full picture.
    if (!picture.HasSamples() || (picture.frameInfo.frameFlags & (kFrameNoCopy | kFrameSkipped)) != 0)
        return picture.size_x * picture.size_y + 2 * picture.size_x_cr * picture.size_y_cr;
    if (descriptor.lineDoublingShift != 0) {
        const int rows = std::max(descriptor.rows, 0);
        DoubleLines(picture.planes[0], rows, descriptor.luma);
        DoubleLines(picture.planes[1], rows / 2, descriptor.cb);
        DoubleLines(picture.planes[2], rows / 2, descriptor.cr);
        return kLineDoubledResult;
    }
    // The caller's buffers hold `height` rows: a copy never writes beyond them.
    const int lumaRows = std::clamp(descriptor.height, 0, picture.size_y);
    // Chroma rounds up so that an odd last luma row keeps its chroma: 5 luma rows take 3.
    const int chromaRows = std::min((lumaRows + 1) / 2, picture.size_y_cr);
    return CopyPlane(picture.planes[0], lumaRows, descriptor.luma) +
           CopyPlane(picture.planes[1], chromaRows, descriptor.cb) +
           CopyPlane(picture.planes[2], chromaRows, descriptor.cr);
}

} // namespace vorn::h264
