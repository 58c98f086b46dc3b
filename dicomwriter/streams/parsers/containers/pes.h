// Packetised elementary streams (ISO/IEC 13818-1, 2.4.3.6), which program and transport streams both carry.
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"

#include <optional>

namespace vorn {

// The start code, the stream identifier and the packet length.
inline constexpr std::size_t kPesPrefixSize = 6;
inline constexpr std::size_t kLongestPesHeader = kPesPrefixSize + 3 + 255;

enum class StreamContent {
    Other,
    Video,
    MpegAudio,
    Private, // where AC-3 and LPCM travel
};

StreamContent ContentOf(std::uint8_t streamId);

// The size of the header of the video, audio or private packet that `packet` begins with, in the MPEG-2 or the MPEG-1
// form. Nothing while the header is incomplete.
std::optional<std::size_t> PesHeaderSize(ByteSpan packet);

struct ElementaryStream {
    int id = 0; // the stream identifier in a program stream, the packet identifier in a transport stream
    StreamContent content = StreamContent::Other;
};

// Receives each elementary stream's bytes in order, from the start of one of its packets on.
class PayloadSink {
public:
    virtual ~PayloadSink() = default;
    virtual void OnPayload(ElementaryStream stream, ByteSpan payload) = 0;
};

} // namespace vorn
