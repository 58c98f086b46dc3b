// Walks the boxes of an ISO base media file (ISO/IEC 14496-12), plain or fragmented, for its first video track.
#pragma once

#include "dicomwriter/streams/parsers/containers/chunk_joiner.h"

#include <optional>

namespace vorn {

class IsoStreamScanner {
public:
    IsoStreamScanner();

    void Scan(ByteSpan piece);

    std::uint64_t VideoSampleCount() const { return m_sampleCount; }

    // The start of the video track's sample description, where its "avcC" box lies; empty until it has come.
    ByteSpan VideoDescription() const { return m_description; }

private:
    std::size_t SkipBody(ByteSpan bytes);
    std::size_t ReadBox(ByteSpan bytes);
    void ReadLeaf(std::uint32_t type, ByteSpan body);

    ChunkJoiner m_joiner;
    std::uint64_t m_bodyLeft = 0;
    std::uint32_t m_track = 0; // the track that the boxes now passing belong to
    std::optional<std::uint32_t> m_videoTrack;
    std::uint64_t m_sampleCount = 0;
    std::vector<std::uint8_t> m_description;
};

} // namespace vorn
