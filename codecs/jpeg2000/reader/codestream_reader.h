// The reading side: a bounded parser of an ISO/IEC 15444-1 code stream. It yields the parameters, in the same store
// that the encoder fills, and the bytes of each tile-part's packets; it decodes no samples.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"

#include <functional>

namespace vorn::j2k {

// One packet as it was read: where it lies and what its header said.
struct J2KPacketRead {
    int component = 0;
    int resolution = 0;
    J2KPoint precinct;
    int layer = 0;
    bool empty = false;    // its header said that no code-block has anything in it
    ByteSpan header;       // with the EPH marker; in the packed headers when the stream has them
    ByteSpan bytes;        // in the tile-part: SOP, the header when it is there, the code-block bytes
    std::int64_t body = 0; // the code-block bytes
    bool lost = false;     // under tolerant reading: damaged, or in a precinct that was; `bytes` run to the next SOP
};

struct J2KTilePart {
    int tile = 0;
    int index = 0;                         // TPsot
    int count = 0;                         // TNsot; 0 when this tile-part does not tell
    std::vector<ByteSpan> packetLengths;   // the payloads of its PLT segments, after Zplt
    std::vector<ByteSpan> packedHeaders;   // of its PPT segments, after Zppt
    ByteSpan body;                         // the packets
    std::vector<J2KPacketRead> packets;    // once they are read, unless the reading has a packet consumer
    std::vector<std::int64_t> packetSizes; // of its packets' bytes, while they are checked against PLT and PLM
    std::int64_t lostPackets = 0;
    std::size_t unread = 0; // under tolerant reading: bytes after the last packet that the tile can have
};

// One tile-part as the main header's TLM segments list it.
struct J2KTilePartEntry {
    int tile = 0;
    std::size_t start = 0;  // of its SOT, in the bytes
    std::size_t length = 0; // Ptlm
};

struct J2KReading {
    std::unique_ptr<J2KCodestream> codestream;          // the parameters and the geometry; its source spans the bytes
    std::vector<ByteSpan> packetLengths;                // the payloads of the main header's PLM segments, after Zplm
    std::vector<J2KTilePartEntry> tilePartIndex;        // from the TLM segments, in the order of the stream
    std::vector<ByteSpan> packedHeaders;                // of its PPM segments
    std::vector<J2KTilePart> tileParts;                 // in the order of the stream
    bool ended = false;                                 // EOC was reached; otherwise the stream was cut short
    std::list<std::vector<std::uint8_t>> joinedHeaders; // packed headers that were split across segments

    // Takes each precinct once no packet can come for it any more: its last layer was read, or its tile's tile-parts
    // were. It may take the code-blocks (J2KPrecinct_TakeBlocks), which releases them; a precinct that it leaves is
    // parked, and released when a new one is needed while the chunks in use exceed the buffer server's budget. So
    // the memory of a reading follows the precincts in flight, not the input. A reading with a consumer keeps no tile
    // once the tile's tile-parts are read.
    std::function<void(J2KPrecinct&)> consumer;
    // When set, takes each packet as it is read, with its tile-part, which then lists none.
    std::function<void(const J2KTilePart&, const J2KPacketRead&)> packetConsumer;
};

// Reads the main header and every tile-part header. A stream that ends early is read up to its last whole tile-part,
// unless strict reading is asked for. The bytes must outlive the reading.
//
//   -534  no SOC                              -539  no SIZ that can be read
//   -536  a geometry or a tile-part order that cannot be
//   -533  a damaged segment, a cut under strict reading, or tile-parts that TLM lists otherwise
//   -1    more than the bytes could describe
J2KResult J2KCodestream_Read(ByteSpan bytes, J2KReading& reading, bool strict = false) noexcept;

} // namespace vorn::j2k
