/*
 * Sorts packets by their stream identifier and measures their headers, so that a scanner knows
 * where the payload begins. Nothing is kept between calls: a caller whose header is incomplete
 * calls again with more bytes from the same start.
 */
#include "dicomwriter/streams/parsers/containers/pes.h"

namespace vorn {
namespace {

constexpr std::uint8_t kPrivateStream1 = 0xBD;
constexpr std::uint8_t kFirstAudioStream = 0xC0;
constexpr std::uint8_t kFirstVideoStream = 0xE0;
constexpr std::uint8_t kLastVideoStream = 0xEF;
constexpr std::uint8_t kExtendedStream = 0xFD; // Blu-ray multiplexers put AC-3 here

// ISO/IEC 11172-1, 2.4.3.3: stuffing, an optional buffer size, then two time stamps, one, or a byte for none.
void SkipMpeg1Fields(FieldReader& fields)
{
    constexpr int kMostStuffing = 16;
    constexpr std::uint32_t kStuffing = 0xFF;
    constexpr std::uint32_t kBufferSizeMark = 1;
    constexpr std::uint32_t kOneStampMark = 2;
    constexpr std::uint32_t kTwoStampsMark = 3;
    constexpr int kStampBits = 40;

    std::uint32_t lead = fields.Bits(8);
    for (int i = 0; i < kMostStuffing && lead == kStuffing; ++i)
        lead = fields.Bits(8);
    if (lead >> 6 == kBufferSizeMark) {
        fields.Skip(8);
        lead = fields.Bits(8);
    }
    // The lead byte is already the first of a stamp's five, so 32 bits remain of one stamp and 72
    // of two.
    if (lead >> 4 == kOneStampMark)
        fields.Skip(kStampBits - 8);
    else if (lead >> 4 == kTwoStampsMark)
        fields.Skip(2 * kStampBits - 8);
}

} // namespace

StreamContent ContentOf(std::uint8_t streamId)
{
    if (streamId == kPrivateStream1 || streamId == kExtendedStream)
        return StreamContent::Private;
    if (streamId < kFirstAudioStream || streamId > kLastVideoStream)
        return StreamContent::Other;
    return streamId < kFirstVideoStream ? StreamContent::MpegAudio : StreamContent::Video;
}

std::optional<std::size_t> PesHeaderSize(ByteSpan packet)
{
    constexpr int kMpeg2Mark = 2;
    if (packet.size() <= kPesPrefixSize)
        return std::nullopt;

    FieldReader fields(packet.subspan(kPesPrefixSize));
    if (packet[kPesPrefixSize] >> 6 == kMpeg2Mark) {
        fields.Skip(16);
        // The third byte counts the header bytes behind it: a count of 5 makes a header of 6 + 3 +
        // 5 = 14 bytes.
        fields.Bytes(fields.Bits(8));
    } else {
        SkipMpeg1Fields(fields);
    }
    if (fields.Overran())
        return std::nullopt;
    return packet.size() - fields.Rest().size();
}

} // namespace vorn
