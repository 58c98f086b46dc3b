#include "codecs/jpeg2000/reader/packet_reader.h"

#include "codecs/jpeg2000/packets/packet_length.h"
#include "codecs/jpeg2000/reader/bit_reader.h"

#include <utility>

namespace vorn::j2k {
namespace {

// Bounds that no real stream comes near; they keep a damaged header from asking for much.
constexpr int kMaxMissingPlanes = 255;
constexpr int kMaxPassesPerBlock = 1024;
constexpr int kMaxLblock = 24; // a segment of 2^31 bytes at most

// Pass slopes carry the layer that a pass ends: the complement of its number, so that later layers cut lower.
constexpr std::uint16_t kLayerSlopes = 0xFFFF;

constexpr int kSopPayload = 4;
constexpr std::int64_t kSopCycle = 1 << 16;
constexpr int kPpmLengthSize = 4;

int ReadPassCount(J2KBitReader& bits)
{
    int count = 0;
    for (const J2KPassCountField& field : kPassCountFields) {
        const auto allOnes = (1U << field.bits) - 1;
        const std::uint32_t value = J2KBitReader_GetBits(bits, field.bits);
        count = field.first + static_cast<int>(value);
        if (value != allOnes)
            break;
    }
    return count;
}

// Returns whether the leaf's value lies below the threshold, which is then its value.
bool DecodeTagTree(J2KTagTree& tree, int leaf, int threshold, J2KBitReader& bits)
{
    J2KTagTree_Walk(tree, leaf, threshold, [&](J2KTagNode& node) {
        if (J2KBitReader_GetBit(bits))
            node.value = node.state;
    });
    return tree[leaf].value < threshold;
}

struct BlockPlace {
    J2KPrecinctBand& band;
    int index;
};

// B.10.4 to B.10.7 for one code-block: the passes that this layer adds, each codeword segment's length on its first.
void J2KPacket_Parse(const BlockPlace& place, int layer, int style, J2KBitReader& bits)
{
    J2KBlockProgress& progress = place.band.state.blocks[place.index];
    J2KBlockNode& node = place.band.blocks[place.index];
    const bool includedBefore = progress.included.passes > 0;
    const bool included = includedBefore ? J2KBitReader_GetBit(bits)
                                         : DecodeTagTree(place.band.state.inclusion, place.index, layer + 1, bits);
    if (!included)
        return;

    if (!includedBefore) {
        for (int threshold = 1; !DecodeTagTree(place.band.state.missingPlanes, place.index, threshold, bits);)
            Require(++threshold <= kMaxMissingPlanes, kUnreadable);
        node.missingPlanes = place.band.state.missingPlanes[place.index].value;
    }
    const int first = progress.included.passes;
    const int end = first + ReadPassCount(bits);
    Require(end <= kMaxPassesPerBlock, kUnreadable);

    while (J2KBitReader_GetBit(bits))
        Require(++progress.lblock <= kMaxLblock, kUnreadable);
    for (int pass = first; pass < end;) {
        const int passes = PassesInSegment(style, pass, end - pass);
        const std::uint32_t length = J2KBitReader_GetBits(bits, LengthBits(progress.lblock, passes));
        node.passes.push_back({length, 0});
        node.passes.resize(node.passes.size() + std::size_t(passes - 1));
        progress.selected.bytes += length;
        pass += passes;
    }
    node.passes.back().slope = static_cast<std::uint16_t>(kLayerSlopes - layer);
    progress.selected.passes = end - first;
}

template <typename Visit>
void ForEachBlock(J2KPrecinct& precinct, const Visit& visit)
{
    for (J2KPrecinctBand& band : precinct.bands) {
        for (int index = 0; index < std::ssize(band.blocks); ++index)
            visit(BlockPlace{band, index});
    }
}

void SkipSop(J2KByteSource& body, std::int64_t packet)
{
    if (J2KByteSource_PeekMarker(body) != kSOP)
        return;
    J2KByteSource_Read(body, kMarkerSize);
    Require(J2KByteSource_GetU16(body) == kSopPayload, kUnreadable);
    // Nsop counts the tile's packets, modulo 2^16: one that disagrees was lost or is out of place.
    Require(J2KByteSource_GetU16(body) == packet % kSopCycle && !body.overrun, kUnreadable);
}

// Returns the size of the code-block bytes.
std::int64_t J2KPacket_StoreBody(J2KPrecinct& precinct, J2KByteSource& body)
{
    std::int64_t size = 0;
    ForEachBlock(precinct, [&](const BlockPlace& block) {
        J2KBlockProgress& progress = block.band.state.blocks[block.index];
        const ByteSpan bytes = J2KByteSource_Read(body, std::size_t(progress.selected.bytes));
        Require(!body.overrun, kUnreadable);
        block.band.blocks[block.index].bytes.Append(bytes);
        size += progress.selected.bytes;
        progress.included.passes += progress.selected.passes;
        progress.included.bytes += progress.selected.bytes;
    });
    return size;
}

J2KPacketRead J2KPacket_Read(J2KTile& tile, const J2KPacketPlace& place, J2KByteSource& headers, J2KByteSource& body)
{
    J2KPrecinct* precinct = J2KPrecinct_Acquire(*place.resolution, place.precinct);
    Require(precinct != nullptr, kBadStructure);
    if (precinct->layersDone == 0) {
        for (J2KPrecinctBand& band : precinct->bands)
            J2KHeaderState_Reset(band.state, band.blockRange.size);
    }
    const J2KTileComp& component = *place.resolution->component;
    J2KPacketRead read;
    read.component = component.index;
    read.resolution = place.resolution->number;
    read.precinct = place.precinct;
    read.layer = place.layer;

    const std::size_t start = body.position;
    if (tile.sop)
        SkipSop(body, tile.packetsSequenced);
    const std::size_t headerStart = headers.position;
    J2KBitReader bits{headers};
    // An empty packet costs one byte however many code-blocks the precinct has, so it visits none of them.
    read.empty = !J2KBitReader_GetBit(bits);
    if (!read.empty) {
        ForEachBlock(*precinct, [&](const BlockPlace& block) {
            block.band.state.blocks[block.index].selected = {};
            J2KPacket_Parse(block, place.layer, component.blockStyle, bits);
        });
    }
    J2KBitReader_Align(bits);
    Require(!headers.overrun && (!tile.eph || J2KByteSource_Accept(headers, kEPH)), kUnreadable);
    read.header = headers.bytes.subspan(headerStart, headers.position - headerStart);

    if (!read.empty)
        read.body = J2KPacket_StoreBody(*precinct, body);
    ++precinct->layersDone;
    read.bytes = body.bytes.subspan(start, body.position - start);
    return read;
}

// The packed headers of one tile-part, which may come in several segments.
ByteSpan Join(J2KReading& reading, const std::vector<ByteSpan>& segments)
{
    if (segments.size() == 1)
        return segments.front();
    std::vector<std::uint8_t>& joined = reading.joinedHeaders.emplace_back();
    for (const ByteSpan segment : segments)
        joined.insert(joined.end(), segment.begin(), segment.end());
    return joined;
}

// The main header's packed headers hold, for each tile-part in order, a length and that many bytes.
std::vector<ByteSpan> SplitPackedHeaders(J2KReading& reading)
{
    std::vector<ByteSpan> parts;
    if (reading.packedHeaders.empty())
        return parts;
    J2KByteSource source{Join(reading, reading.packedHeaders)};
    while (!J2KByteSource_IsExhausted(source)) {
        const std::size_t length = J2KUtil_ReadBigEndian(source, kPpmLengthSize);
        parts.push_back(J2KByteSource_Read(source, length));
        Require(!source.overrun, kBadStructure);
    }
    return parts;
}

// Lengths as PLT and PLM code them (ISO/IEC 15444-1 A.7.3): seven bits a byte, the first byte the highest, the top bit
// set on all bytes but the last. None can be longer than the bytes that it is checked against.
class PacketLengthDecoder {
public:
    explicit PacketLengthDecoder(std::int64_t bound) : bound_(bound) {}

    void Add(ByteSpan bytes)
    {
        for (const std::uint8_t byte : bytes) {
            length_ = length_ << kLengthGroupBits | (byte & (kLengthContinues - 1));
            Require(length_ <= bound_, kUnreadable);
            if ((byte & kLengthContinues) != 0)
                continue;
            lengths.push_back(length_);
            length_ = 0;
        }
    }

    std::vector<std::int64_t> lengths;

private:
    std::int64_t bound_;
    std::int64_t length_ = 0;
};

// PLT lists the lengths of the tile-part's packets: a packet that disagrees was misread.
bool LostAny(const J2KTilePart& part)
{
    return part.unread > 0 || part.lostPackets > 0;
}

void CheckPacketLengths(const J2KTilePart& part)
{
    if (part.packetLengths.empty() || LostAny(part))
        return;
    PacketLengthDecoder decoder(std::ssize(part.body));
    for (const ByteSpan segment : part.packetLengths)
        decoder.Add(segment);
    Require(decoder.lengths == part.packetSizes, kUnreadable);
}

// PLM lists them for the tile-parts of the stream in order: for each, Nplm bytes of lengths, which may go on under
// the next Nplm. The lengths of the tile-parts end to end are checked against their packets end to end.
void CheckMainPacketLengths(const J2KReading& reading)
{
    if (reading.packetLengths.empty() || std::ranges::any_of(reading.tileParts, LostAny))
        return;
    PacketLengthDecoder decoder(std::ssize(reading.codestream->source->bytes));
    for (const ByteSpan segment : reading.packetLengths) {
        J2KByteSource chunks{segment};
        while (!J2KByteSource_IsExhausted(chunks)) {
            const std::size_t size = J2KByteSource_GetByte(chunks);
            decoder.Add(J2KByteSource_Read(chunks, size));
            Require(!chunks.overrun, kUnreadable);
        }
    }
    std::vector<std::int64_t> sizes;
    for (const J2KTilePart& part : reading.tileParts)
        sizes.insert(sizes.end(), part.packetSizes.begin(), part.packetSizes.end());
    // A stream cut short has lengths for tile-parts that it lost.
    if (!reading.ended && decoder.lengths.size() > sizes.size())
        decoder.lengths.resize(sizes.size());
    Require(decoder.lengths == sizes, kUnreadable);
}

constexpr std::size_t kSopSize = kMarkerSize + kSopPayload;

// The Nsop of the SOP segment that stands at the place, if one does.
std::optional<int> SopAt(ByteSpan body, std::size_t place)
{
    J2KByteSource source{body};
    source.position = place;
    if (source.Left() < kSopSize || !J2KByteSource_Accept(source, kSOP) || J2KByteSource_GetU16(source) != kSopPayload)
        return {};
    return J2KByteSource_GetU16(source);
}

// A packet that cannot be read, with none of its bytes yet. Its precinct cannot read its later packets either.
J2KPacketRead MarkLost(const J2KPacketPlace& place, const J2KByteSource& body)
{
    J2KPrecinct* precinct = J2KPrecinct_Acquire(*place.resolution, place.precinct);
    Require(precinct != nullptr, kBadStructure);
    precinct->damaged = true;
    J2KPacketRead read;
    read.component = place.resolution->component->index;
    read.resolution = place.resolution->number;
    read.precinct = place.precinct;
    read.layer = place.layer;
    read.lost = true;
    read.bytes = body.bytes.subspan(body.position, 0);
    return read;
}

// Its bytes run from where it began to the next SOP, or to the end of the tile-part.
J2KPacketRead J2KPacket_SkipToSop(const J2KPacketPlace& place, J2KByteSource& body, std::size_t start)
{
    body.position = start;
    J2KPacketRead read = MarkLost(place, body);
    std::size_t next = start + 1;
    while (next < body.bytes.size() && !SopAt(body.bytes, next))
        ++next;
    body.position = std::min(next, body.bytes.size());
    body.overrun = false; // a read that ran off the end belonged to the lost packet
    read.bytes = body.bytes.subspan(start, body.position - start);
    return read;
}

// Where a tile-part's packets come from: its body, and the packed headers when the stream has them.
struct PacketSources {
    J2KByteSource& headers;
    J2KByteSource& body;
    bool packed = false;
    bool headersLost = false; // packed headers that can no longer be followed: their packets are lost
    bool carriedLoss = false; // packets that the last tile-part lost, whose headers were there
};

// Steps over the packed header of a lost packet. With EPH markers it ends at the next one, which no header can hold
// elsewhere: a byte after 0xFF carries seven bits (ISO/IEC 15444-1 B.10.1). Without them its end cannot be found.
void SkipLostHeader(const J2KTile& tile, PacketSources& sources, std::size_t headerStart)
{
    J2KByteSource& headers = sources.headers;
    headers.position = headerStart;
    headers.overrun = false;
    if (!tile.eph) {
        sources.headersLost = true;
        return;
    }
    for (; headers.Left() >= kMarkerSize; ++headers.position) {
        if (J2KByteSource_Accept(headers, kEPH))
            return;
    }
    headers.position = headers.bytes.size();
    sources.headersLost = true;
}

// Reads the packet, or when it cannot be read, or belongs to a precinct that lost one, skips it. After a skip the
// SOP found may name a later packet: those before it were lost with no bytes.
J2KPacketRead ReadTolerantly(J2KTile& tile, const J2KPacketPlace& place, PacketSources& sources, bool afterLoss)
{
    J2KByteSource& body = sources.body;
    const std::size_t start = body.position;
    const std::size_t headerStart = sources.headers.position;
    const std::optional<int> sop = SopAt(body.bytes, start);
    const std::int64_t ahead = sop ? (*sop - tile.packetsSequenced) & (kSopCycle - 1) : 0;
    if (afterLoss && ahead > 0 && ahead < kSopCycle / 2) {
        const J2KPacketRead read = MarkLost(place, body); // the bytes belong to the packet that the SOP names
        if (sources.packed && !sources.headersLost && !sources.carriedLoss)
            SkipLostHeader(tile, sources, headerStart);
        return read;
    }
    const J2KPrecinct* precinct = J2KPrecinct_Acquire(*place.resolution, place.precinct);
    if (sop && !sources.headersLost && (precinct == nullptr || !precinct->damaged)) {
        J2KPacketRead read;
        const J2KResult result = ResultOf([&] {
            read = J2KPacket_Read(tile, place, sources.headers, body);
            // A body among packed headers holds SOP markers and code-block bytes alone: the next packet begins where
            // this one ends. Without an EPH marker to end the header, a misread one shows here alone.
            Require(!sources.packed || tile.eph || J2KByteSource_IsExhausted(body) || SopAt(body.bytes, body.position),
                    kUnreadable);
        });
        if (result == kSuccess)
            return read;
        Require(result == kUnreadable, result);
    }
    J2KPacketRead read = J2KPacket_SkipToSop(place, body, start);
    if (sources.packed && !sources.headersLost)
        SkipLostHeader(tile, sources, headerStart);
    return read;
}

// How the tile's precincts are handed over, and whether its last tile-part ended in a loss.
struct TileReading {
    J2KReading& reading;
    J2KTile& tile;
    bool completes = true; // as soon as no packet can come for them
    bool afterLoss = false;
};

void J2KPrecinct_Complete(J2KReading& reading, J2KPrecinct& precinct)
{
    if (std::exchange(precinct.complete, true))
        return;
    if (reading.consumer)
        reading.consumer(precinct);
    if (J2KPrecinct_IsLive(precinct))
        J2KPrecinct_Park(precinct);
}

void CompleteIfFinished(TileReading& state, const J2KPacketPlace& place)
{
    const J2KPrecinctSlot& slot = place.resolution->Slot(place.precinct);
    if (state.completes && slot.precinct && slot.layersSequenced == state.tile.layers)
        J2KPrecinct_Complete(state.reading, *slot.precinct);
}

// Hands the packet to the consumer, or lists it in its tile-part while the reading of the tile may not stand.
void Yield(TileReading& state, J2KTilePart& part, const J2KPacketRead& packet)
{
    if (!part.packetLengths.empty() || !state.reading.packetLengths.empty())
        part.packetSizes.push_back(std::ssize(packet.bytes));
    part.lostPackets += packet.lost ? 1 : 0;
    if (state.reading.packetConsumer && state.completes)
        state.reading.packetConsumer(part, packet);
    else
        part.packets.push_back(packet);
}

void ReadTilePart(TileReading& state, J2KTilePart& part, std::optional<ByteSpan> packed)
{
    J2KTile& tile = state.tile;
    J2KByteSource body{part.body};
    std::optional<J2KByteSource> packedSource;
    if (packed)
        packedSource.emplace(J2KByteSource{*packed});
    PacketSources sources{packedSource ? *packedSource : body, body, packed.has_value()};
    const bool tolerant = tile.codestream->tolerantReading && tile.sop;
    // A loss at the end of the tile's last tile-part may have taken packets of this one: its first SOP says which.
    bool afterLoss = tolerant && state.afterLoss;
    sources.carriedLoss = afterLoss;
    const auto more = [&] {
        return !J2KByteSource_IsExhausted(body) ||
               (sources.packed && !sources.headersLost && !J2KByteSource_IsExhausted(sources.headers));
    };
    while (more()) {
        const std::optional<J2KPacketPlace> place = J2KSequencer_Next(tile);
        if (tolerant && !place) {
            part.unread = body.Left(); // they belong to no packet that survived
            break;
        }
        Require(place.has_value(), kBadStructure);
        J2KPacketRead read;
        if (tolerant) {
            read = ReadTolerantly(tile, *place, sources, afterLoss);
            afterLoss = read.lost;
            sources.carriedLoss = sources.carriedLoss && read.lost && read.bytes.empty();
        } else {
            read = J2KPacket_Read(tile, *place, sources.headers, body);
        }
        J2KSequencer_Take(*place);
        Yield(state, part, read);
        CompleteIfFinished(state, *place);
    }
    state.afterLoss = afterLoss || sources.headersLost;
    CheckPacketLengths(part);
    // Only PLM needs the sizes after the tile-part.
    if (state.reading.packetConsumer && state.reading.packetLengths.empty())
        part.packetSizes = {};
}

// The packed headers of each tile-part, when the stream has them.
std::vector<std::optional<ByteSpan>> PackedHeadersOfTileParts(J2KReading& reading)
{
    const std::vector<ByteSpan> mainPacked = SplitPackedHeaders(reading);
    Require(mainPacked.empty() || mainPacked.size() >= reading.tileParts.size(), kBadStructure);
    std::vector<std::optional<ByteSpan>> packed(reading.tileParts.size());
    for (std::size_t index = 0; index < reading.tileParts.size(); ++index) {
        const J2KTilePart& part = reading.tileParts[index];
        Require(mainPacked.empty() || part.packedHeaders.empty(), kBadStructure);
        if (!mainPacked.empty())
            packed[index] = mainPacked[index];
        else if (!part.packedHeaders.empty())
            packed[index] = Join(reading, part.packedHeaders);
    }
    return packed;
}

// The tile set up for a reading, anew in place of any earlier one.
J2KTile& SetUpTile(J2KCodestream& codestream, int tile, bool sampleless)
{
    J2KTileEntry& entry = codestream.tiles[tile];
    codestream.samplelessPrecincts = sampleless;
    const J2KResult result = ResultOf([&] {
        if (entry.tile)
            J2KTile_Open(*entry.tile);
        else
            J2KTile_Create(codestream, tile);
    });
    codestream.samplelessPrecincts = false;
    Require(result == kSuccess, result);
    return *entry.tile;
}

// Whether a resolution has no precinct, which the tile's packets may or may not count.
bool HasSamplelessResolution(const J2KTile& tile)
{
    return std::ranges::any_of(tile.components, [](const J2KTileComp& component) {
        return std::ranges::any_of(component.resolutions,
                                   [](const J2KResolution& resolution) { return resolution.precinctRange.Empty(); });
    });
}

// Reads the packets of one tile's tile-parts, in the order of the stream. Returns how many were lost.
std::int64_t ReadTileParts(J2KReading& reading, J2KTile& tile, const std::vector<std::optional<ByteSpan>>& packed,
                           bool completes)
{
    TileReading state{reading, tile, completes};
    std::int64_t lost = 0;
    for (std::size_t index = 0; index < reading.tileParts.size(); ++index) {
        J2KTilePart& part = reading.tileParts[index];
        if (part.tile != tile.index)
            continue;
        part.packets.clear();
        part.packetSizes.clear();
        part.lostPackets = 0;
        part.unread = 0;
        ReadTilePart(state, part, packed[index]);
        lost += part.lostPackets + (part.unread > 0 ? 1 : 0);
    }
    return lost;
}

// Reads the tile. A resolution that the tile's edge leaves without samples may or may not have packets: the tile is
// read as if it has none, which most writers do, and if that fails or loses packets, as B-16 counts them. The
// reading that loses fewer stands; its precincts are handed over once it is known.
J2KTile& ReadTile(J2KReading& reading, int number, const std::vector<std::optional<ByteSpan>>& packed)
{
    J2KCodestream& codestream = *reading.codestream;
    J2KTile* tile = &SetUpTile(codestream, number, false);
    const bool ambiguous = HasSamplelessResolution(*tile);
    std::int64_t lostOmitting = 0;
    const J2KResult omitted = ResultOf([&] { lostOmitting = ReadTileParts(reading, *tile, packed, !ambiguous); });
    if (!ambiguous || (omitted == kSuccess && lostOmitting == 0)) {
        Require(omitted == kSuccess, omitted);
        return *tile;
    }
    tile = &SetUpTile(codestream, number, true);
    std::int64_t lostCounting = 0;
    const J2KResult counted = ResultOf([&] { lostCounting = ReadTileParts(reading, *tile, packed, false); });
    if (counted == kSuccess && (omitted != kSuccess || lostCounting < lostOmitting))
        return *tile;
    Require(omitted == kSuccess, omitted);
    tile = &SetUpTile(codestream, number, false);
    ReadTileParts(reading, *tile, packed, false);
    return *tile;
}

// Hands over what no packet can come for any more: the tile-parts of the tile are all read. A reading with a
// consumer keeps no tile after that.
void J2KTile_Finish(J2KReading& reading, J2KTile& tile)
{
    for (J2KTilePart& part : reading.tileParts) {
        if (part.tile != tile.index || !reading.packetConsumer)
            continue;
        for (const J2KPacketRead& packet : part.packets)
            reading.packetConsumer(part, packet);
        part.packets = {};
    }
    for (J2KTileComp& component : tile.components) {
        for (J2KResolution& resolution : component.resolutions) {
            for (J2KPrecinctSlot& slot : resolution.slots) {
                if (slot.precinct)
                    J2KPrecinct_Complete(reading, *slot.precinct);
            }
        }
    }
    if (reading.consumer)
        J2KTile_Release(tile);
}

} // namespace

J2KResult J2KReading_ReadPackets(J2KReading& reading) noexcept
{
    return ResultOf([&] {
        const std::vector<std::optional<ByteSpan>> packed = PackedHeadersOfTileParts(reading);
        std::vector<bool> read(reading.codestream->tiles.size());
        for (const J2KTilePart& part : reading.tileParts) {
            if (read[part.tile])
                continue;
            read[part.tile] = true;
            J2KTile_Finish(reading, ReadTile(reading, part.tile, packed));
        }
        CheckMainPacketLengths(reading);
    });
}

void J2KPrecinct_TakeBlocks(J2KPrecinct& precinct, int layerLimit, const std::function<void(const J2KBlockJob&)>& take)
{
    if (precinct.blocksOutstanding == 0) {
        J2KPrecinct_Drop(precinct);
        return;
    }
    J2KResolution& resolution = *precinct.resolution;
    for (std::size_t b = 0; b < precinct.bands.size() && J2KPrecinct_IsLive(precinct); ++b) {
        const J2KRect range = precinct.bands[b].blockRange;
        for (Coord y = range.start.y; y < range.End().y; ++y) {
            for (Coord x = range.start.x; x < range.End().x; ++x) {
                J2KBlockJob* job = J2KBlock_OpenInStream(resolution.subbands[b], {y, x});
                if (!job)
                    continue;
                J2KBlockNode_LoadPasses(*job->node, layerLimit, *job);
                take(*job);
                J2KBlock_Close(*job);
            }
        }
    }
}

std::optional<int> J2KPass_LayerEnded(const J2KPass& pass)
{
    if (pass.slope == 0)
        return {};
    return kLayerSlopes - pass.slope;
}

void J2KBlockNode_LoadPasses(const J2KBlockNode& node, int layerLimit, J2KBlockJob& job)
{
    std::size_t passes = 0;
    std::size_t bytes = 0;
    std::size_t scannedBytes = 0;
    for (std::size_t pass = 0; pass < node.passes.size(); ++pass) {
        scannedBytes += node.passes[pass].length;
        const std::optional<int> layer = J2KPass_LayerEnded(node.passes[pass]);
        // A packet that was lost while it was read may have said more of the block than it brought.
        if ((layer && *layer >= layerLimit) || scannedBytes > node.bytes.Size())
            break;
        if (layer) {
            passes = pass + 1;
            bytes = scannedBytes;
        }
    }
    job.missingPlanes = node.missingPlanes;
    job.passes.assign(node.passes.begin(), node.passes.begin() + std::ptrdiff_t(passes));
    job.bytes.resize(bytes);
    J2KByteSink sink{job.bytes};
    node.bytes.CopyTo(sink, 0, bytes);
}

} // namespace vorn::j2k
