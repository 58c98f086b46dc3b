// The reading side of the JPEG 2000 codec, and the view queries on whatever it accepts.
#include "codecs/jpeg2000/codestream/view.h"
#include "codecs/jpeg2000/reader/codestream_reader.h"
#include "codecs/jpeg2000/reader/packet_reader.h"

#include <cstdlib>

using namespace vorn::j2k;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    J2KReading reading;
    if (J2KCodestream_Read({data, size}, reading, size % 2 == 1) != kSuccess)
        return 0;
    J2KCodestream& codestream = *reading.codestream;
    const J2KRect tiles = J2KCodestream_GetTileRange(codestream);
    for (int c = kReducedCanvas; c < std::ssize(codestream.components); ++c) {
        const J2KRect region = J2KCodestream_GetRegion(codestream, c);
        J2KCodestream_MapComponentRegion(codestream, c, region);
        // The first sample of a component lies in the first tile that has any of it, which need not be the first
        // tile of the range: tiles narrower than a component's sub-sampling may hold none of its samples.
        const std::optional<J2KPoint> first = J2KCodestream_FindTile(codestream, c, region.start);
        if (!region.Empty() &&
            (!first || !J2KRect_Intersects(J2KCodestream_GetTileRegion(codestream, c, *first), {region.start, kUnit})))
            std::abort();
        J2KCodestream_GetTileRegion(codestream, c, tiles.start);
        J2KCodestream_GetTileRegion(codestream, c, tiles.End() - J2KPoint{1, 1});
    }
    std::size_t bytes = 0;
    for (const J2KTilePart& part : reading.tileParts)
        bytes += part.body.size();
    if (bytes > size)
        std::abort();

    // What the code-blocks get can only come from the tile-parts' bodies, however much of them is lost, and whether
    // the packets and precincts are kept or handed over as they are read, under a budget or none.
    codestream.tolerantReading = size % 4 >= 2;
    std::size_t packets = 0;
    std::size_t taken = 0;
    if (size % 8 >= 4) {
        codestream.bufferServer.budget = size % 3 == 0 ? 0 : size;
        reading.packetConsumer = [&](const J2KTilePart&, const J2KPacketRead& packet) {
            packets += packet.bytes.size();
        };
        reading.consumer = [&](J2KPrecinct& precinct) {
            if (precinct.index.x % 2 == 0)
                J2KPrecinct_TakeBlocks(precinct, int(size % 5),
                                       [&](const J2KBlockJob& job) { taken += job.bytes.size(); });
        };
    }
    if (J2KReading_ReadPackets(reading) != kSuccess)
        return 0;
    for (const J2KTilePart& part : reading.tileParts) {
        packets += part.unread;
        for (const J2KPacketRead& packet : part.packets)
            packets += packet.bytes.size();
    }
    if (packets != bytes || taken > bytes)
        std::abort();
    return 0;
}
