// The packet lengths that PLT segments give, summed over the layers of each precinct, for a reader that seeks to a
// precinct's packets rather than reading every one. Kept in chunks of a buffer server, in the 7-bit groups of PLT
// itself (ISO/IEC 15444-1 A.7.3).
#pragma once

#include "codecs/jpeg2000/base/code_buffer.h"
#include "codecs/jpeg2000/params/store.h"

#include <optional>

namespace vorn::j2k {

// The sums are those of a precinct's packets only where they follow each other: with one layer, or in an order that
// keeps the layers of a precinct together and without changes of progression.
struct J2KPacketStore {
    J2KBufServer* server = nullptr;
    std::optional<J2KChunkChain> entries;
    std::size_t readAt = 0;    // of the next entry, in the chain
    std::int64_t count = 0;    // entries read
    std::int64_t position = 0; // in the code stream, of the packets of the next entry
    std::int64_t covered = 0;  // bytes of the tile-part that the entries still cover
    int layers = 0;            // of every tile, once known
    bool readingStarted = false;
    bool appendedInTilePart = false;
    std::int64_t sum = 0; // of the lengths of the precinct whose packets are being summed
    int layersLeft = 0;   // of that precinct
};

void J2KPacketStore_Init(J2KPacketStore& store, J2KBufServer& server);

// Gives the chunks back to the server and leaves the store without one: it stores nothing more.
void J2KPacketStore_Reset(J2KPacketStore& store);

// Takes the lengths of one PLT segment, after its Zplt.
void J2KPacketStore_Append(J2KPacketStore& store, ByteSpan lengths, const J2KParams& cod, const J2KParams& poc);

// A new tile-part of `bytes` packet bytes from `position` on. Where the parameters no longer allow sums, the store is
// reset, and a reading already begun fails with kBadStructure.
void J2KPacketStore_BeginTilePart(J2KPacketStore& store, std::int64_t bytes, std::int64_t position,
                                  const J2KParams& cod, const J2KParams& poc, bool check);

// The position of the next precinct's packets, and moves on past them. 0 without a server, -1 once nothing is covered.
std::int64_t J2KPacketStore_Next(J2KPacketStore& store);

} // namespace vorn::j2k
