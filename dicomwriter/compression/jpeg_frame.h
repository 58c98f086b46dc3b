// Frames that arrive as JPEG are stored as they come. This is what the writer has to know of one to label it rightly.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vorn {

struct JpegFrame {
    int components = 0;
    int precision = 0;
    bool lossless = false;
    bool hasHuffmanTables = false;
    std::size_t scanOffset = 0; // where the first SOS marker stands
};

// Nothing when the bytes do not hold the headers of an ITU-T T.81 stream, up to its first scan.
std::optional<JpegFrame> InspectJpegFrame(std::span<const std::uint8_t> bytes);

} // namespace vorn
