#include "codecs/jpeg2000/packets/precinct.h"

#include "codecs/jpeg2000/codestream/codestream.h"

#include <utility>

namespace vorn::j2k {
namespace {

J2KRect BlockRange(const J2KSubband& subband, const J2KRect& precinctRegion)
{
    return J2KUtil_GridRange(subband.blocks, J2KSubband_MapRegion(subband, precinctRegion));
}

Coord J2KPrecinct_CountBlocks(const J2KResolution& resolution, J2KPoint index)
{
    Coord blocks = 0;
    for (const J2KSubband& subband : resolution.subbands)
        blocks += BlockRange(subband, J2KPrecinct_Region(resolution, index)).size.Area();
    return blocks;
}

std::unique_ptr<J2KPrecinct> J2KPrecinctStore_Acquire(J2KPrecinctStore& store, Coord blocks)
{
    auto& spares = store.spares[blocks];
    if (spares.empty())
        return std::make_unique<J2KPrecinct>();
    std::unique_ptr<J2KPrecinct> record = std::move(spares.back());
    spares.pop_back();
    return record;
}

void J2KPrecinct_SetupBlocks(J2KPrecinct& precinct, J2KResolution& resolution, J2KPoint index)
{
    precinct.resolution = &resolution;
    precinct.index = index;
    precinct.blocksOutstanding = J2KPrecinct_CountBlocks(resolution, index);
    precinct.layersDone = 0;
    precinct.damaged = false;
    precinct.complete = false;
    precinct.packetLengths.clear();
    precinct.placeInQueue.reset();
    precinct.placeParked.reset();
    precinct.bands.resize(resolution.subbands.size());
    for (std::size_t b = 0; b < precinct.bands.size(); ++b) {
        J2KPrecinctBand& band = precinct.bands[b];
        band.subband = &resolution.subbands[b];
        band.blockRange = BlockRange(*band.subband, J2KPrecinct_Region(resolution, index));
        band.blocks.reserve(band.blockRange.size.Area());
        while (std::ssize(band.blocks) < band.blockRange.size.Area())
            band.blocks.push_back({J2KChunkChain(resolution.Codestream().bufferServer)});
    }
}

void J2KLevelQueue_RemovePrecinct(J2KLevelQueue& queue, const J2KPrecinct& precinct)
{
    const Coord area = J2KPrecinct_Region(*precinct.resolution, precinct.index).size.Area();
    queue.precincts.erase(*precinct.placeInQueue);
    queue.covered -= area;
    queue.expected -= area;
}

} // namespace

J2KRect J2KPrecinct_Region(const J2KResolution& resolution, J2KPoint index)
{
    return resolution.precincts.Cell(index).Clipped(resolution.region);
}

J2KPrecinct* J2KPrecinct_Acquire(J2KResolution& resolution, J2KPoint index)
{
    J2KPrecinctSlot& slot = resolution.Slot(index);
    if (!slot.precinct && !slot.released) {
        J2KCodestream& codestream = resolution.Codestream();
        const Coord blocks = J2KPrecinct_CountBlocks(resolution, index);
        J2KCodestream_AllowRecords(codestream, blocks);
        J2KPrecinctStore_Reclaim(codestream.precinctStore, codestream.bufferServer);
        std::unique_ptr<J2KPrecinct> record = J2KPrecinctStore_Acquire(codestream.precinctStore, blocks);
        J2KPrecinct_SetupBlocks(*record, resolution, index);
        slot.precinct = std::move(record);
    }
    return slot.precinct.get();
}

void J2KPrecinct_FreeBlocks(J2KPrecinct& precinct)
{
    for (J2KPrecinctBand& band : precinct.bands)
        band.blocks.clear();
}

void J2KPrecinctStore_Unpark(J2KPrecinctStore& store, J2KPrecinct& precinct)
{
    if (precinct.placeParked)
        store.parked.erase(*std::exchange(precinct.placeParked, std::nullopt));
}

void J2KPrecinctStore_Return(J2KPrecinctStore& store, std::unique_ptr<J2KPrecinct> record)
{
    J2KPrecinctStore_Unpark(store, *record);
    const Coord blocks = J2KPrecinct_CountBlocks(*record->resolution, record->index);
    store.spares[blocks].push_back(std::move(record));
}

void J2KPrecinct_Drop(J2KPrecinct& precinct)
{
    J2KResolution& resolution = *precinct.resolution;
    if (precinct.placeInQueue)
        J2KLevelQueue_RemovePrecinct(*resolution.queue, precinct);
    J2KPrecinct_FreeBlocks(precinct);
    J2KPrecinctSlot& slot = resolution.Slot(precinct.index);
    J2KPrecinctStore_Return(resolution.Codestream().precinctStore, std::move(slot.precinct));
    slot.released = true;
}

bool J2KPrecinct_IsLive(const J2KPrecinct& precinct)
{
    return precinct.resolution->Slot(precinct.index).precinct.get() == &precinct;
}

void J2KPrecinct_Park(J2KPrecinct& precinct)
{
    std::list<J2KPrecinct*>& parked = precinct.resolution->Codestream().precinctStore.parked;
    if (!precinct.placeParked)
        precinct.placeParked = parked.insert(parked.end(), &precinct);
}

void J2KPrecinctStore_Reclaim(J2KPrecinctStore& store, const J2KBufServer& server)
{
    while (!store.parked.empty() && J2KBufServer_OverBudget(server))
        J2KPrecinct_Drop(*store.parked.front());
}

void J2KPrecinctStore_UnparkTile(J2KPrecinctStore& store, const J2KTile& tile)
{
    for (auto place = store.parked.begin(); place != store.parked.end();) {
        J2KPrecinct& precinct = **place;
        if (precinct.resolution->component->tile != &tile) {
            ++place;
            continue;
        }
        precinct.placeParked.reset();
        place = store.parked.erase(place);
    }
}

void J2KLevelQueue_AddTileArea(J2KLevelQueue& queue, std::int64_t area, bool started)
{
    queue.accounted += area;
    if (started)
        queue.started += area;
    else
        queue.expected -= area;
}

void J2KLevelQueue_AppendPrecinct(J2KLevelQueue& queue, J2KPrecinct& precinct)
{
    precinct.placeInQueue = queue.precincts.insert(queue.precincts.end(), &precinct);
    queue.covered += J2KPrecinct_Region(*precinct.resolution, precinct.index).size.Area();
}

float J2KLevelQueue_Fraction(const J2KLevelQueue& queue)
{
    if (queue.covered >= queue.expected)
        return 1;
    // The tiles to come are taken to have this reduction as often as those so far.
    const auto unknown = static_cast<double>(queue.total - queue.accounted);
    const double toWrite = double(queue.expected) - unknown + unknown * double(queue.started) / double(queue.accounted);
    return static_cast<float>(std::min(double(queue.covered) / toWrite, 1.0));
}

} // namespace vorn::j2k
