// Precincts (ISO/IEC 15444-1 B.6): made when first needed, queued once all their blocks are coded, and released after
// their last packet.
#pragma once

#include "codecs/jpeg2000/packets/block_node.h"

#include <list>
#include <map>

namespace vorn::j2k {

struct J2KResolution;
struct J2KSubband;
struct J2KTile;

// The code-blocks that a precinct has in one subband, in raster order.
struct J2KPrecinctBand {
    const J2KSubband* subband = nullptr;
    J2KRect blockRange;
    std::vector<J2KBlockNode> blocks;
    J2KHeaderState state;
    J2KHeaderState committed; // as the last finished layer left it
};

struct J2KPrecinct {
    J2KResolution* resolution = nullptr;
    J2KPoint index;
    std::vector<J2KPrecinctBand> bands;
    Coord blocksOutstanding = 0;
    int layersDone = 0;
    bool damaged = false;  // when reading tolerantly: a packet was lost, so its later ones cannot be read
    bool complete = false; // when reading: no packet can come for it any more
    std::vector<std::int64_t> packetLengths; // of the layers that were committed
    std::optional<std::list<J2KPrecinct*>::iterator> placeInQueue;
    std::optional<std::list<J2KPrecinct*>::iterator> placeParked;
};

struct J2KPrecinctSlot {
    std::unique_ptr<J2KPrecinct> precinct;
    bool released = false; // for good
    int layersSequenced = 0;
};

struct J2KPrecinctStore {
    // Released records by their number of blocks; a precinct of that size reuses their storage.
    std::map<Coord, std::vector<std::unique_ptr<J2KPrecinct>>> spares;
    // When reading: complete precincts that still hold their blocks, oldest first. They are released when the chunks
    // in use exceed the buffer server's budget and a precinct is to be made.
    std::list<J2KPrecinct*> parked;
};

// The complete precincts of one component at one reduction, over all tiles. The areas, in samples, tell rate control
// which share of the picture they are.
struct J2KLevelQueue {
    std::list<J2KPrecinct*> precincts;
    std::int64_t total = 0;
    std::int64_t started = 0;   // of the tiles that were started and have this reduction
    std::int64_t accounted = 0; // of all tiles that were started
    std::int64_t expected = 0;  // what is not yet written, and not known to lack this reduction
    std::int64_t covered = 0;   // by the queued precincts
};

// The precinct's part of its resolution.
J2KRect J2KPrecinct_Region(const J2KResolution& resolution, J2KPoint index);

// Null once the precinct is released.
J2KPrecinct* J2KPrecinct_Acquire(J2KResolution& resolution, J2KPoint index);

// Frees its blocks, takes it out of its queue or the parked list and returns the record to the store.
void J2KPrecinct_Drop(J2KPrecinct& precinct);
// Gives the chunks of its blocks back to the server.
void J2KPrecinct_FreeBlocks(J2KPrecinct& precinct);
// Takes a record off the parked list, if it is on it.
void J2KPrecinctStore_Unpark(J2KPrecinctStore& store, J2KPrecinct& precinct);
// Keeps a released record for the next precinct of its size.
void J2KPrecinctStore_Return(J2KPrecinctStore& store, std::unique_ptr<J2KPrecinct> record);

// Whether the record is still the live precinct of its slot.
bool J2KPrecinct_IsLive(const J2KPrecinct& precinct);

// When reading: keeps a complete precinct, with its blocks, until the budget needs the room.
void J2KPrecinct_Park(J2KPrecinct& precinct);
// Releases, oldest first, parked precincts until the chunks in use fit the budget or none is left.
void J2KPrecinctStore_Reclaim(J2KPrecinctStore& store, const J2KBufServer& server);
// Takes the parked precincts of a tile off the list, before the tile goes.
void J2KPrecinctStore_UnparkTile(J2KPrecinctStore& store, const J2KTile& tile);

void J2KLevelQueue_AddTileArea(J2KLevelQueue& queue, std::int64_t area, bool started);
void J2KLevelQueue_AppendPrecinct(J2KLevelQueue& queue, J2KPrecinct& precinct);

// The share of what is still to be written that stands in the queue.
float J2KLevelQueue_Fraction(const J2KLevelQueue& queue);

} // namespace vorn::j2k
