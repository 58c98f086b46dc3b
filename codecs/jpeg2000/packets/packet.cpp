/*
 * Sizes, fixes and writes the packets of a precinct, one for each layer. An estimate selects
 * passes and writes the header into a sink that only counts, working on a scratch state that is
 * rebuilt from the committed one each time, so it can be repeated with other thresholds.
 * J2KPacket_Commit makes a choice final for planning and records its length; J2KPacket_Emit later
 * goes through the layers again from the first, selecting anew and writing to the real sink.
 */
#include "codecs/jpeg2000/packets/packet.h"

#include "codecs/jpeg2000/codestream/codestream.h"

namespace vorn::j2k {
namespace {

J2KTile& TileOf(const J2KPrecinct& precinct)
{
    return *precinct.resolution->component->tile;
}

// Writing a header changes the tag trees and length widths, so each attempt needs a fresh start.
// Layer 0 starts from nothing, which also lets emission begin again after planning has committed
// later layers; the others start from what the layer before committed.
void RestoreState(J2KPrecinctBand& band, int layer)
{
    if (layer > 0) {
        band.state = band.committed;
        return;
    }
    J2KHeaderState_Reset(band.state, band.blockRange.size);
    for (int index = 0; index < std::ssize(band.blocks); ++index)
        J2KTagTree_SetValue(band.state.missingPlanes, index, band.blocks[index].missingPlanes);
}

void CommitState(J2KPrecinct& precinct)
{
    for (J2KPrecinctBand& band : precinct.bands) {
        for (J2KBlockProgress& block : band.state.blocks) {
            block.included.passes += block.selected.passes;
            block.included.bytes += block.selected.bytes;
        }
        // Swapping avoids a copy. What it leaves in the scratch state is stale, but SelectPasses
        // restores that state before using it.
        std::swap(band.committed, band.state);
    }
}

// Returns the size of the packet's body.
std::int64_t SelectPasses(J2KPrecinct& precinct, int layer, int threshold)
{
    std::int64_t bytes = 0;
    for (J2KPrecinctBand& band : precinct.bands) {
        RestoreState(band, layer);
        for (int index = 0; index < std::ssize(band.blocks); ++index) {
            J2KBlockProgress& block = band.state.blocks[index];
            block.selected = J2KBlockNode_SelectLayer(band.blocks[index], block.included.passes, threshold);
            // The layer of first inclusion has to be in the tree before the header is written,
            // because the upper nodes of a tag tree depend on all the blocks below them.
            if (block.selected.passes > 0)
                J2KTagTree_SetValue(band.state.inclusion, index, layer);
            bytes += block.selected.bytes;
        }
    }
    return bytes;
}

void WriteHeader(J2KPrecinct& precinct, int layer, J2KByteSink& sink)
{
    const J2KTile& tile = TileOf(precinct);
    // An estimate also writes the packet number current at the time; its width is fixed, so the
    // size holds for whichever number is emitted.
    if (tile.sop)
        J2KByteSink_PutSegment(sink, kSOP, [&] { J2KByteSink_PutU16(sink, tile.packetsDone); });

    J2KHeaderBits bits{sink};
    J2KHeaderBits_PutBit(bits, true); // not empty
    const int style = precinct.resolution->component->blockStyle;
    // Bands and blocks are visited in the same order as in WriteBody, since a reader matches the
    // bytes to the header entries by order alone.
    for (J2KPrecinctBand& band : precinct.bands) {
        for (int index = 0; index < std::ssize(band.blocks); ++index)
            J2KPacketHeader_EncodeBlock(band.state, index, band.blocks[index], style, layer, bits);
    }
    J2KHeaderBits_Finish(bits);
    if (tile.eph)
        J2KByteSink_PutU16(sink, kEPH);
}

void WriteBody(const J2KPrecinct& precinct, J2KByteSink& sink)
{
    for (const J2KPrecinctBand& band : precinct.bands) {
        for (std::size_t index = 0; index < band.blocks.size(); ++index) {
            const J2KBlockProgress& block = band.state.blocks[index];
            // The bytes of earlier layers are the offset into the block. The body must therefore
            // be written before CommitState adds this layer to them.
            band.blocks[index].bytes.CopyTo(sink, block.included.bytes, block.selected.bytes);
        }
    }
}

void WriteEmptyPacket(const J2KTile& tile, J2KByteSink& sink)
{
    J2KByteSink_PutByte(sink, 0);
    if (tile.eph)
        J2KByteSink_PutU16(sink, kEPH);
}

} // namespace

// Returns the exact size only if the body is within the limit. Beyond it the body alone already
// exceeds the limit, and the cost of coding a header is saved.
std::int64_t J2KPacket_EstimateSize(J2KPrecinct& precinct, int layer, int threshold, std::int64_t limit)
{
    const std::int64_t body = SelectPasses(precinct, layer, threshold);
    if (body > limit)
        return body;
    J2KByteSink header;
    WriteHeader(precinct, layer, header);
    return header.count + body;
}

// If the packet is too large, gives up passes at the very edge of the threshold, from the last
// block backwards, until it fits or no block is left. The size returned can thus still exceed the
// limit.
std::int64_t J2KPacket_Commit(J2KPrecinct& precinct, int layer, int threshold, std::int64_t limit)
{
    std::int64_t size = J2KPacket_EstimateSize(precinct, layer, threshold);
    for (auto band = precinct.bands.rbegin(); band != precinct.bands.rend(); ++band) {
        for (auto block = band->blocks.rbegin(); block != band->blocks.rend() && size > limit; ++block) {
            // Only a block whose selection would stop at exactly threshold + 1 gains by trimming.
            // With a threshold of 499, a block that stops at slope 500 loses those passes, while
            // one whose next slope is 480 is left alone. The trim is permanent, so later layers
            // cannot take the passes either.
            if (J2KBlockNode_NextSlope(*block, threshold + 1) != threshold + 1)
                continue;
            J2KBlockNode_Trim(*block, threshold + 1);
            size = J2KPacket_EstimateSize(precinct, layer, threshold);
        }
    }
    CommitState(precinct);
    // Committing a layer again discards its old length and those of the layers after it: with
    // three lengths stored, committing layer 1 leaves two.
    precinct.packetLengths.resize(layer);
    precinct.packetLengths.push_back(size);
    return size;
}

std::int64_t J2KPacket_EmptySize(const J2KTile& tile)
{
    J2KByteSink counter;
    WriteEmptyPacket(tile, counter);
    return counter.count;
}

std::int64_t J2KPacket_Length(const J2KPrecinct& precinct, int layer)
{
    Require(!precinct.packetLengths.empty(), kBadStructure);
    // A layer past the last one committed counts as an empty packet, but at least one must have
    // been committed.
    const bool committed = layer < std::ssize(precinct.packetLengths);
    return committed ? precinct.packetLengths[layer] : J2KPacket_EmptySize(TileOf(precinct));
}

void J2KPacket_Emit(J2KPrecinct& precinct, std::optional<int> threshold)
{
    J2KTile& tile = TileOf(precinct);
    J2KByteSink& sink = *tile.codestream->sink;
    // For the length recorded by J2KPacket_Commit to hold, the threshold must be the one used
    // there. Without a threshold the packet is empty and the progress of the blocks stays as it
    // is.
    if (threshold) {
        SelectPasses(precinct, precinct.layersDone, *threshold);
        WriteHeader(precinct, precinct.layersDone, sink);
        WriteBody(precinct, sink);
        CommitState(precinct);
    } else {
        WriteEmptyPacket(tile, sink);
    }
    // Counted after the header is written, so that the number in the header is that of the packets
    // before it.
    ++tile.packetsDone;
    // The last layer releases the precinct, as no further packet will need its blocks.
    if (++precinct.layersDone == tile.layers)
        J2KPrecinct_Drop(precinct);
}

} // namespace vorn::j2k
