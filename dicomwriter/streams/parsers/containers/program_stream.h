// Takes an MPEG-2 program stream (ISO/IEC 13818-1, 2.5) or an MPEG-1 system stream apart.
#pragma once

#include "dicomwriter/streams/parsers/containers/chunk_joiner.h"
#include "dicomwriter/streams/parsers/containers/pes.h"

namespace vorn {

class ProgramStreamScanner {
public:
    explicit ProgramStreamScanner(PayloadSink& sink) : m_sink(sink) {}

    void Scan(ByteSpan piece);

private:
    std::size_t ReadHeader(ByteSpan bytes);
    std::size_t ReadPayload(ByteSpan bytes);

    PayloadSink& m_sink;
    ChunkJoiner m_joiner{kLongestPesHeader};
    ElementaryStream m_stream;
    std::size_t m_payloadLeft = 0;
};

// The offset of the first byte after the length field of the first MPEG audio packet (streams 0xC0 to 0xCF), or -1.
// `streamId` is that of the last packet met.
int FindMpegAudioPacket(ByteSpan bytes, std::uint8_t& streamId, std::uint16_t& packetLength);

} // namespace vorn
