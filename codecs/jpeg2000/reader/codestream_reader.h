// The reading side: a bounded parser of an ISO/IEC 15444-1 code stream. It yields the parameters, in the same store
// that the encoder fills, and the bytes of each tile-part's packets; it decodes no samples.
#pragma once

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {

struct J2KTilePart {
    int tile = 0;
    int index = 0;                       // TPsot
    int count = 0;                       // TNsot; 0 when this tile-part does not tell
    std::vector<ByteSpan> packetLengths; // the payloads of its PLT segments, after Zplt
    std::vector<ByteSpan> packedHeaders; // of its PPT segments, after Zppt
    ByteSpan body;                       // the packets
};

struct J2KReading {
    std::unique_ptr<J2KCodestream> codestream; // the parameters and the geometry; its source spans the bytes
    std::vector<ByteSpan> packetLengths;       // the payloads of the main header's PLM segments
    std::vector<ByteSpan> packedHeaders;       // of its PPM segments
    std::vector<J2KTilePart> tileParts;        // in the order of the stream
    bool ended = false;                        // EOC was reached; otherwise the stream was cut short
};

// Reads the main header and every tile-part header. A stream that ends early is read up to its last whole tile-part,
// unless strict reading is asked for. The bytes must outlive the reading.
//
//   -534  no SOC                              -539  no SIZ that can be read
//   -536  a geometry or a tile-part order that cannot be
//   -533  a damaged segment, or a cut under strict reading          -1  more than the bytes could describe
J2KResult J2KCodestream_Read(ByteSpan bytes, J2KReading& reading, bool strict = false) noexcept;

} // namespace vorn::j2k
