// Takes an MPEG-2 transport stream (ISO/IEC 13818-1, 2.4) apart.
#pragma once

#include "dicomwriter/streams/parsers/containers/chunk_joiner.h"
#include "dicomwriter/streams/parsers/containers/pes.h"

namespace vorn {

// Streams are told by their own packet headers, not by the program tables, so a recording that begins between two
// tables is understood from its first packet.
class TransportStreamScanner {
public:
    explicit TransportStreamScanner(PayloadSink& sink);

    void Scan(ByteSpan piece);

private:
    struct Track {
        ElementaryStream stream;
        bool inHeader = false;
        std::vector<std::uint8_t> header; // a PES header may go on in the next packet
    };

    std::size_t Step(ByteSpan bytes);
    std::size_t Resynchronise(ByteSpan bytes);
    std::size_t ReadPacket(ByteSpan bytes);
    void BeginPes(int pid, ByteSpan payload);
    void ContinuePes(Track& track, ByteSpan payload);
    Track* FindTrack(int pid);

    PayloadSink& m_sink;
    ChunkJoiner m_joiner;
    std::vector<Track> m_tracks;
    std::optional<std::size_t> m_gap = 0; // bytes between packets; unknown while synchronisation is lost
    std::size_t m_gapLeft = 0;
};

} // namespace vorn
