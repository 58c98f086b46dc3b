/*
 * Writes the main header once, then whatever tile-parts are ready, and EOC when the last tile is
 * written. For each tile-part, TakePackets collects packets from the sequencer, a first run of the
 * header into a counting sink yields the length, and a second run writes it for real before the
 * packets are emitted. Counters in the tile and the code stream number the tile-parts, so they
 * move on after the header and the TLM entry have used them. J2KCodestream_WriteStream can be
 * called again and again as more blocks are coded.
 */
#include "codecs/jpeg2000/codestream/stream_writer.h"

#include "codecs/jpeg2000/codestream/profile.h"
#include "codecs/jpeg2000/packets/packet.h"
#include "codecs/jpeg2000/packets/packet_length.h"
#include "codecs/jpeg2000/params/marker_writer.h"

#include <utility>

namespace vorn::j2k {
namespace {

// SOC, the SIZ marker and the segment's length take two bytes each, so Rsiz starts at byte 6.
constexpr int kRsizPosition = 6;
// The index of a PLT segment is a single byte.
constexpr int kMaxPltSegments = 256;

struct Packet {
    J2KPrecinct* precinct;
    int layer;
    std::int64_t length;
};

void J2KComment_Write(J2KComment& comment, J2KByteSink& sink)
{
    comment.position = sink.count;
    J2KByteSink_PutSegment(sink, kCOM, [&] {
        J2KByteSink_PutU16(sink, comment.rcom);
        for (const char byte : comment.text)
            J2KByteSink_PutByte(sink, byte);
    });
}

bool BeginsTilePart(const J2KTile& tile, const Packet& first, const J2KPacketPlace& packet)
{
    const J2KResolution& resolution = *first.precinct->resolution;
    // Comparing with the first packet is enough: a change in a split property ends the tile-part
    // at once, so the packets already taken agree with the first one in it.
    return ((tile.tilePartSplits & kSplitByResolution) && packet.resolution->number != resolution.number) ||
           ((tile.tilePartSplits & kSplitByComponent) && packet.resolution->component != resolution.component) ||
           ((tile.tilePartSplits & kSplitByLayer) && packet.layer != first.layer);
}

// The packets of the next tile-part: up to one that is incomplete, or that is to begin another.
std::vector<Packet> TakePackets(J2KTile& tile)
{
    std::vector<Packet> packets;
    while (const std::optional<J2KPacketPlace> next = J2KSequencer_Next(tile)) {
        J2KPrecinct* precinct = J2KPrecinct_Acquire(*next->resolution, next->precinct);
        // Leaves the packet with the sequencer, so the next call starts from it. A first packet
        // that is incomplete gives an empty result, which the caller takes as nothing to write.
        if (precinct->blocksOutstanding > 0 || (!packets.empty() && BeginsTilePart(tile, packets.front(), *next)))
            break;
        packets.push_back({precinct, next->layer, J2KPacket_Length(*precinct, next->layer)});
        J2KSequencer_Take(*next);
    }
    return packets;
}

void WritePltSegments(std::span<const Packet> packets, J2KByteSink& sink)
{
    for (int segment = 0; !packets.empty(); ++segment) {
        Require(segment < kMaxPltSegments, kBadStructure);
        J2KByteSink_PutSegment(sink, kPLT, [&] {
            // The limit includes the index byte. A length that would pass it goes whole into the
            // next segment, as no length may be split between two.
            const std::int64_t end = sink.count + kMaxSegmentPayload;
            J2KByteSink_PutByte(sink, segment);
            for (; !packets.empty() && sink.count + PacketLengthSize(packets[0].length) <= end;
                 packets = packets.subspan(1))
                PutPacketLength(sink, packets[0].length);
        });
    }
}

void FillTlmEntry(J2KCodestream& codestream, int tile, std::int64_t length)
{
    // The main header goes out before the lengths of the tile-parts are known, so each entry is
    // patched in afterwards, and the stored parameters are kept in step with it.
    J2KParams& tlm = J2KParams_FindKind(codestream.params, J2KKind::TLM);
    const std::optional<J2KTlmLayout> layout = J2KTlmParams_GetLayout(tlm);
    if (!layout)
        return;
    // Entries without an index stand for the tiles in their order.
    const int entry = codestream.tilePartsWritten;
    // Both values must fit their fields: an index of one byte takes tile 255 but not 256, as 256
    // >> 8 is 1. Without an index, the tile-parts have to come one per tile and in the order of
    // the tiles.
    const bool indexFits = layout->indexSize == 0 ? tile == entry : tile >> 8 * layout->indexSize == 0;
    Require(entry < layout->entries && indexFits && length >> 8 * layout->lengthSize == 0, kBadStructure);

    // Entries lie back to back: with an index of 1 byte and a length of 4, entry 3 starts 15 bytes
    // after the first.
    const std::int64_t position = Required(J2KParams_GetInt(tlm, attr::TLM_FilePosition), kBadStructure) +
                                  entry * (layout->indexSize + layout->lengthSize);
    J2KByteSink_Patch(*codestream.sink, position, tile, layout->indexSize);
    J2KByteSink_Patch(*codestream.sink, position + layout->indexSize, length, layout->lengthSize);
    J2KParams_SetInt(tlm, attr::TLM_TileIndex, tile, entry);
    J2KParams_SetInt(tlm, attr::TLM_TilePartSize, static_cast<int>(length), entry);
}

void WriteTilePartHeader(const J2KTile& tile, std::span<const Packet> packets, std::int64_t length, J2KByteSink& sink)
{
    const bool last = tile.packetsSequenced == tile.PacketCount();
    J2KByteSink_PutSegment(sink, kSOT, [&] {
        J2KByteSink_PutU16(sink, tile.index);
        J2KByteSink_PutU32(sink, length);
        J2KByteSink_PutByte(sink, tile.tilePartsDone);
        // The number of tile-parts is stated in the last one, as 3 when two went before it. The 0
        // in the others means that it is not given there.
        J2KByteSink_PutByte(sink, last ? tile.tilePartsDone + 1 : 0);
    });
    J2KParams_WriteMarkers(tile.codestream->params, sink, tile.index, tile.tilePartsDone);
    if (tile.writesPlt)
        WritePltSegments(packets, sink);
    J2KByteSink_PutU16(sink, kSOD);
}

// Returns whether there was a tile-part to write. The tile may be gone afterwards.
bool J2KTile_WritePackets(J2KTile& tile, int threshold)
{
    const std::vector<Packet> packets = TakePackets(tile);
    if (packets.empty())
        return false;
    // A dry run: the length field has a fixed width, so a header written with length 0 is as long
    // as the real one. The sum runs from the SOT marker to the end of the packets, PLT segments
    // included, as the field demands.
    J2KByteSink size;
    WriteTilePartHeader(tile, packets, 0, size);
    for (const Packet& packet : packets)
        size.count += packet.length;
    Require(tile.tilePartsDone < kMaxTileParts && size.count <= UINT32_MAX, kBadStructure);

    J2KCodestream& codestream = *tile.codestream;
    J2KCodestream_CheckTileOrder(codestream, tile.index);
    FillTlmEntry(codestream, tile.index, size.count);
    WriteTilePartHeader(tile, packets, size.count, *codestream.sink);
    // The threshold goes along with packets of layer 0 and with no others.
    for (const Packet& packet : packets)
        J2KPacket_Emit(*packet.precinct, packet.layer == 0 ? std::optional(threshold) : std::nullopt);

    ++tile.tilePartsDone;
    ++codestream.tilePartsWritten;
    // A tile whose coding still goes on is left for J2KTile_Close to release. The code stream is
    // held by its own reference, since the tile must not be touched after this.
    if (tile.codingDone && tile.packetsDone == tile.PacketCount())
        J2KTile_Release(tile);
    return true;
}

bool IsWritten(const J2KTileEntry& entry)
{
    // An entry that has neither a tile nor the finished mark still has its tile to come, and so
    // holds EOC back.
    return entry.finished || (entry.tile && entry.tile->packetsDone == entry.tile->PacketCount());
}

void EndStream(J2KCodestream& codestream)
{
    const auto tlm = J2KTlmParams_GetLayout(J2KParams_FindKind(codestream.params, J2KKind::TLM));
    Require(!tlm || tlm->entries == codestream.tilePartsWritten, kBadStructure);
    // A tile created after the main header was written may have broken the profile that the header
    // claims, so the claim is taken back in place.
    if (codestream.profile == kLeftProfile)
        J2KByteSink_Patch(*codestream.sink, kRsizPosition, 0, 2);
    J2KByteSink_PutU16(*codestream.sink, kEOC);
    codestream.ended = true;
}

} // namespace

void J2KCodestream_WriteMainHeader(J2KCodestream& codestream, J2KByteSink& sink)
{
    J2KByteSink_PutU16(sink, kSOC);
    J2KParams_WriteMarkers(codestream.params, sink, kMainHeader, 0);
    for (J2KComment& comment : codestream.comments)
        J2KComment_Write(comment, sink);
}

std::int64_t J2KTile_CountHeader(const J2KTile& tile)
{
    J2KByteSink counter;
    // Without packets the PLT loop has nothing to do, even where the tile asks for PLT.
    WriteTilePartHeader(tile, {}, 0, counter);
    return counter.count;
}

void J2KCodestream_WriteStream(J2KCodestream& codestream, int threshold)
{
    if (!std::exchange(codestream.mainHeaderWritten, true))
        J2KCodestream_WriteMainHeader(codestream, *codestream.sink);
    // A round gives each tile at most one tile-part, which interleaves the tiles. It repeats until
    // a whole round writes nothing. A release during the round clears the entry in place, so the
    // loop over the table stays valid.
    for (bool progress = true; progress;) {
        progress = false;
        for (const J2KTileEntry& entry : codestream.tiles)
            progress |= entry.tile && J2KTile_WritePackets(*entry.tile, threshold);
    }
    if (!codestream.ended && std::ranges::all_of(codestream.tiles, IsWritten))
        EndStream(codestream);
}

} // namespace vorn::j2k
