/*
 * Cuts a stream into packets and hands their payload to the sink, by turns of reading a header and
 * passing on as many bytes as that header announced. Each step returns how many bytes it is done
 * with, 0 asking for more. Payload goes out as it arrives, so one packet may reach the sink in
 * several parts.
 */
#include "dicomwriter/streams/parsers/containers/program_stream.h"

#include "dicomwriter/streams/parsers/video/start_codes.h"

namespace vorn {
namespace {

constexpr std::uint8_t kProgramEnd = 0xB9;
constexpr std::uint8_t kPackHeader = 0xBA; // every code above it begins a packet with a length field

std::uint16_t PacketLength(ByteSpan packet)
{
    return packet[4] << 8 | packet[5];
}

} // namespace

void ProgramStreamScanner::Scan(ByteSpan piece)
{
    m_joiner.Feed(piece, [this](ByteSpan bytes) { return m_payloadLeft > 0 ? ReadPayload(bytes) : ReadHeader(bytes); });
}

// Pack headers say nothing that is needed and cannot imitate a start code, so they are passed over as damage is.
std::size_t ProgramStreamScanner::ReadHeader(ByteSpan bytes)
{
    if (bytes.size() < kPesPrefixSize)
        return 0;
    const ByteSpan packet = FromStartCode(bytes);
    // Bytes before a start code are dropped, 10 of 100 if it lies at offset 10. When there is
    // none, the last three stay, as a start code may have begun in them.
    if (packet.size() < bytes.size())
        return bytes.size() - std::max(packet.size(), kStartCodeSize);

    const std::uint8_t streamId = packet[kStartCodeSize];
    if (streamId <= kPackHeader)
        return kStartCodeSize;

    m_stream = {streamId, ContentOf(streamId)};
    const auto headerSize = m_stream.content == StreamContent::Other ? kPesPrefixSize : PesHeaderSize(packet);
    if (!headerSize)
        return 0;
    const std::size_t packetSize = kPesPrefixSize + PacketLength(packet);
    // A length too short for the header leaves no payload: a length of 2 makes 8 bytes, less than
    // the 9 of the smallest MPEG-2 header, and only those 8 are passed over.
    if (packetSize < *headerSize)
        return packetSize;
    m_payloadLeft = packetSize - *headerSize;
    return *headerSize;
}

std::size_t ProgramStreamScanner::ReadPayload(ByteSpan bytes)
{
    const ByteSpan payload = Head(bytes, m_payloadLeft);
    m_payloadLeft -= payload.size();
    m_sink.OnPayload(m_stream, payload);
    return payload.size();
}

int FindMpegAudioPacket(ByteSpan bytes, std::uint8_t& streamId, std::uint16_t& packetLength)
{
    constexpr std::uint8_t kFirstSixteenAudioStreams = 0xC0;
    for (ByteSpan packet = FromStartCode(bytes); packet.size() >= kPesPrefixSize; packet = NextUnit(packet)) {
        const std::uint8_t code = packet[kStartCodeSize];
        if (code == kProgramEnd)
            break;
        if (code == kPackHeader)
            continue;
        streamId = code;
        if ((code & 0xF0) == kFirstSixteenAudioStreams) {
            packetLength = PacketLength(packet);
            return int(bytes.size() - packet.size() + kPesPrefixSize);
        }
    }
    // packetLength still has the caller's value here.
    return -1;
}

} // namespace vorn
