#include "dicomwriter/compression/jpeg_frame.h"

namespace vorn {
namespace {

// ITU-T T.81, table B.1.
constexpr int kMarkerPrefix = 0xFF;
constexpr int kBaselineFrame = 0xC0;
constexpr int kLosslessFrame = 0xC3;
constexpr int kHuffmanTables = 0xC4;
constexpr int kStartOfImage = 0xD8;
constexpr int kStartOfScan = 0xDA;

constexpr std::size_t kMarkerSize = 2;
constexpr std::size_t kLengthSize = 2;
constexpr std::size_t kFrameHeaderSize = 6;

} // namespace

std::optional<JpegFrame> InspectJpegFrame(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kMarkerSize || bytes[0] != kMarkerPrefix || bytes[1] != kStartOfImage)
        return std::nullopt;

    JpegFrame frame;
    std::span rest = bytes.subspan(kMarkerSize);
    while (rest.size() >= kMarkerSize + kLengthSize && rest[0] == kMarkerPrefix) {
        const int marker = rest[1];
        if (marker == kMarkerPrefix) { // a fill byte
            rest = rest.subspan(1);
            continue;
        }
        if (marker == kStartOfScan) {
            frame.scanOffset = bytes.size() - rest.size();
            return frame.components != 0 ? std::optional(frame) : std::nullopt;
        }

        const std::size_t length = rest[2] << 8 | rest[3];
        if (length < kLengthSize || length > rest.size() - kMarkerSize)
            break;
        const std::span content = rest.subspan(kMarkerSize + kLengthSize, length - kLengthSize);
        if (marker == kHuffmanTables) {
            frame.hasHuffmanTables = true;
        } else if (marker >= kBaselineFrame && marker <= kLosslessFrame && content.size() >= kFrameHeaderSize) {
            frame.lossless = marker == kLosslessFrame;
            frame.precision = content[0];
            frame.components = content[5];
        }
        rest = rest.subspan(kMarkerSize + length);
    }
    return std::nullopt;
}

} // namespace vorn
