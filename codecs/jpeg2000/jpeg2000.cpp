#include "codecs/jpeg2000/jpeg2000.h"

#include "codecs/jpeg2000/frame_driver.h"

namespace vorn::j2k {
namespace {

// A sample takes a decision for each bit-plane, of which there are up to four more than its precision, one for its
// sign, and less than one for the run mode. However they fall, the MQ coder's states adapt too quickly for decisions
// to cost two bits each on average, and what they leave covers the packet headers.
constexpr int kDecisionsBeyondPrecision = 6;
constexpr int kDecisionsPerByte = 4;
constexpr int kHeaderBytesPerTile = 1024;

std::int64_t MostBytes(const J2KImageDesc& desc)
{
    const J2KImageInfo image = J2KImageInfo_Describe(desc);
    const Coord tiles = J2KUtil_CeilDiv(image.size, kDefaultTileSize).Area();
    Require(tiles <= kMaxTiles);
    if (!IsLossless(desc))
        return J2KFrame_ByteTarget(desc, tiles);
    const std::int64_t decisions = image.size.Area() * image.components * (image.precision + kDecisionsBeyondPrecision);
    return decisions / kDecisionsPerByte + tiles * kHeaderBytesPerTile;
}

} // namespace

std::uint32_t J2KSafeCapacity(const J2KImageDesc& desc)
{
    // A frame that is going to be refused needs no room, but a buffer of no bytes tends to be a null pointer.
    std::int64_t bytes = 1;
    ResultOf([&] { bytes = MostBytes(desc); });
    return static_cast<std::uint32_t>(std::min<std::int64_t>(bytes, INT32_MAX));
}

J2KResult J2KCompressImage(const std::uint8_t* pixels, std::uint8_t* output, J2KImageDesc* desc,
                           const std::uint8_t* overrideRows, std::int32_t overrideCount) noexcept
{
    if (!desc)
        return kNullPointer;
    std::unique_ptr<J2KCodestream> codestream;
    const J2KResult result = ResultOf([&] {
        // Refused rather than written through; the writer reports it as E_POINTER.
        Require(pixels && output, kNullPointer);
        J2KImageInfo image = J2KImageInfo_Describe(*desc);
        image.pixels = pixels;
        image.overrideRows = overrideRows;
        image.overrideCount = overrideCount;
        codestream = J2KFrame_SetUp(*desc, output, {});
        J2KFrame_Encode(*codestream, image, *desc);
    });
    const J2KByteSink sink = codestream ? *codestream->sink : J2KByteSink{};
    desc->Length = static_cast<std::int32_t>(std::min<std::int64_t>(sink.count, std::ssize(sink.buffer)));
    return result;
}

} // namespace vorn::j2k
