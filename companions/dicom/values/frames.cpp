/*
 * Stores a caller's bitmap as one native frame. The attributes beside the element give the frame's
 * size, the size of the buffer tells whether its rows are padded, and the rows go into the value
 * without padding.
 */
#include "companions/dicom/values/frames.h"

#include "companions/dicom/error.h"
#include "companions/dicom/values/numbers.h"

namespace vorn::dicom {
namespace {

constexpr uint64_t kRowAlignment = 4;

uint64_t Dimension(const Element& image, Tag tag)
{
    // A missing or unreadable attribute becomes 0 and is refused. The upper limit keeps the
    // products of these dimensions within 64 bits.
    const uint32_t number = CountIn(image.Find(tag)).value_or(0);
    Require(number >= 1 && number <= UINT16_MAX);
    return number;
}

} // namespace

void InsertNativeFrame(Element& pixelData, ByteView bits, std::optional<uint32_t> index)
{
    Require(pixelData.IsPixelData());
    const Element& image = *pixelData.Parent();
    const uint64_t rows = Dimension(image, tag::Rows);
    const uint64_t rowBits =
        Dimension(image, tag::Columns) * Dimension(image, tag::SamplesPerPixel) * Dimension(image, tag::BitsAllocated);

    // In the file a row goes on where the last one ended, so rows that end inside a byte cannot simply be joined.
    Require(rowBits % 8 == 0);
    const uint64_t rowSize = rowBits / 8;
    const uint64_t frameSize = rowSize * rows;
    const uint64_t paddedRowSize = (rowSize + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
    // Only a buffer of exactly the frame size counts as unpadded. With 3 rows of 5 bytes, 15 bytes
    // give a stride of 5, 24 or more give 8, and 16 are refused.
    const uint64_t stride = bits.size() == frameSize ? rowSize : paddedRowSize;
    Require(bits.size() >= stride * rows);

    const uint64_t offset = index ? *index * frameSize : pixelData.GetValue().Size();
    pixelData.InsertIntoValue(offset, frameSize, [&](const Sink& sink) {
        if (stride == rowSize)
            return sink(bits.first(frameSize));
        for (uint64_t row = 0; row < rows; ++row)
            sink(bits.subspan(row * stride, rowSize));
    });
}

} // namespace vorn::dicom
