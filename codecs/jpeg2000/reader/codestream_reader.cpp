#include "codecs/jpeg2000/reader/codestream_reader.h"

#include "codecs/jpeg2000/base/error.h"
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/codestream/view.h"
#include "codecs/jpeg2000/reader/marker_reader.h"

namespace vorn::j2k {
namespace {

// A header of a few bytes can ask for millions of tiles and components, each with its parameter objects. A real
// stream pays for each tile with a tile-part of 14 bytes at least, and for each component with 3 bytes of SIZ.
constexpr std::int64_t kRecordsForAnyStream = 1 << 12;
constexpr std::int64_t kRecordsPerByte = 4;

constexpr int kLengthSize = 2;
constexpr int kSotPayload = 8;
constexpr std::size_t kPointerSize = 1; // Zplt, Zppm, Zppt

struct Segment {
    int code = 0;
    ByteSpan payload;
};

bool HasNoLength(int code)
{
    return code == kSOC || code == kSOD || code == kEOC;
}

// The next segment, or nothing when the bytes end first. A marker must begin with 0xFF.
std::optional<Segment> J2KCodestream_ReadMarkerSegments(J2KByteSource& source)
{
    const int code = J2KByteSource_GetU16(source);
    if (source.overrun)
        return {};
    Require((code >> 8) == 0xFF && code >= 0xFF01, kBadStructure);
    if (HasNoLength(code))
        return Segment{code, {}};
    const int length = J2KByteSource_GetU16(source);
    Require(source.overrun || length >= kLengthSize, kBadStructure);
    const ByteSpan payload = J2KByteSource_Read(source, std::size_t(length - kLengthSize));
    if (source.overrun)
        return {};
    return Segment{code, payload};
}

void AddComment(J2KCodestream& codestream, ByteSpan payload)
{
    if (payload.size() < 2 || payload[0] != 0 || payload[1] > J2KComment::kLatinText)
        return;
    J2KByteList_Init(J2KCodestream_AddComment(codestream), payload.subspan(2), payload[1]);
}

std::unique_ptr<J2KCodestream> J2KCodestream_CreateForInput(ByteSpan bytes)
{
    auto codestream = std::make_unique<J2KCodestream>();
    codestream->source = J2KByteSource{bytes};
    codestream->recordsAllowed = kRecordsForAnyStream + kRecordsPerByte * std::ssize(bytes);
    J2KByteSource& source = *codestream->source;
    const std::optional<Segment> start = J2KCodestream_ReadMarkerSegments(source);
    Require(start && start->code == kSOC, kNotACodestream);

    std::optional<Segment> siz;
    ResultOf([&] { siz = J2KCodestream_ReadMarkerSegments(source); });
    Require(siz && J2KParams_ReadMarker(codestream->params, siz->code, siz->payload, kMainHeader, 0), kUnreadable);
    codestream->params.Root().emitted = true;
    J2KCodestream_Create(*codestream);
    for (int tile = 0; tile < std::ssize(codestream->tiles); ++tile)
        J2KCodestream_CreateTileParams(*codestream, tile);
    return codestream;
}

// ISO/IEC 15444-1 A.7.1: after Ztlm and Stlm, entries of a tile index of ST bytes, none meaning the tiles in
// order, and a tile-part length of 2 or 4 bytes. Positions follow once the first SOT is known.
void J2KTlm_BuildTilePartIndex(J2KReading& reading, ByteSpan payload)
{
    J2KByteSource fields{payload};
    J2KByteSource_Read(fields, 1); // Ztlm: the segments come in order in the main header
    const int stlm = J2KByteSource_GetByte(fields);
    const int tileBytes = stlm >> 4 & 3;
    const int lengthBytes = (stlm >> 6 & 1) != 0 ? 4 : 2;
    Require(!fields.overrun && tileBytes != 3 && (stlm & 0x8F) == 0, kBadStructure);
    const std::size_t entrySize = std::size_t(tileBytes) + std::size_t(lengthBytes);
    Require(fields.Left() % entrySize == 0, kBadStructure);
    while (!J2KByteSource_IsExhausted(fields)) {
        J2KTilePartEntry& entry = reading.tilePartIndex.emplace_back();
        entry.tile =
            tileBytes == 0 ? int(std::ssize(reading.tilePartIndex) - 1) : int(J2KUtil_ReadBigEndian(fields, tileBytes));
        entry.length = J2KUtil_ReadBigEndian(fields, lengthBytes);
    }
}

// Up to and including the first SOT, whose segment is returned; nothing when the stream ends before it.
std::optional<Segment> J2KCodestream_ReadMainHeader(J2KReading& reading)
{
    J2KCodestream& codestream = *reading.codestream;
    while (const std::optional<Segment> segment = J2KCodestream_ReadMarkerSegments(*codestream.source)) {
        switch (segment->code) {
        case kSOT:
            return segment;
        case kPLM:
            reading.packetLengths.push_back(segment->payload.subspan(std::min(kPointerSize, segment->payload.size())));
            break;
        case kPPM:
            reading.packedHeaders.push_back(segment->payload.subspan(std::min(kPointerSize, segment->payload.size())));
            break;
        case kCOM:
            AddComment(codestream, segment->payload);
            break;
        case kTLM:
            J2KTlm_BuildTilePartIndex(reading, segment->payload);
            break;
        default:
            Require(!HasNoLength(segment->code), kBadStructure);
            J2KParams_ReadMarker(codestream.params, segment->code, segment->payload, kMainHeader, 0);
        }
    }
    return {};
}

// Whether the tile-part fits the order of the tile's earlier ones.
struct TileProgress {
    int partsSeen = 0;
    int partsTold = 0;
};

J2KTilePart J2KTile_ReadTilePartHeader(J2KCodestream& codestream, ByteSpan sot, std::vector<TileProgress>& progress)
{
    J2KByteSource fields{sot};
    J2KTilePart part;
    part.tile = J2KByteSource_GetU16(fields);
    J2KByteSource_Read(fields, 4); // Psot, which the caller has taken
    part.index = J2KByteSource_GetByte(fields);
    part.count = J2KByteSource_GetByte(fields);
    Require(sot.size() == kSotPayload, kBadStructure);
    Require(part.tile < std::ssize(codestream.tiles), kBadParameter);
    TileProgress& tile = progress[part.tile];
    Require(part.index == tile.partsSeen, kBadParameter);
    Require(part.count == 0 || part.count > part.index, kBadParameter);
    Require(part.count == 0 || tile.partsTold == 0 || part.count == tile.partsTold, kBadParameter);
    Require(tile.partsTold == 0 || part.index < tile.partsTold, kBadParameter);
    ++tile.partsSeen;
    tile.partsTold = std::max(tile.partsTold, part.count);

    while (true) {
        const std::optional<Segment> segment = J2KCodestream_ReadMarkerSegments(*codestream.source);
        Require(segment.has_value(), kBadStructure);
        if (segment->code == kSOD)
            return part;
        Require(!HasNoLength(segment->code) && segment->code != kSOT, kBadStructure);
        if (segment->code == kPLT)
            part.packetLengths.push_back(segment->payload.subspan(std::min(kPointerSize, segment->payload.size())));
        else if (segment->code == kPPT)
            part.packedHeaders.push_back(segment->payload.subspan(std::min(kPointerSize, segment->payload.size())));
        else if (segment->code != kCOM)
            J2KParams_ReadMarker(codestream.params, segment->code, segment->payload, part.tile, part.index);
    }
}

// Psot: the bytes from SOT to the end of the tile-part.
std::size_t TilePartLength(ByteSpan sot)
{
    J2KByteSource fields{sot};
    J2KByteSource_Read(fields, 2);
    return J2KUtil_ReadBigEndian(fields, 4);
}

// The index that TLM gives must be the tile-parts that were read, where they were read; an index that ends early
// stands for a stream that was cut short.
void CheckTilePartIndex(J2KReading& reading, std::size_t firstSot)
{
    std::size_t start = firstSot;
    for (J2KTilePartEntry& entry : reading.tilePartIndex) {
        entry.start = start;
        start += entry.length;
    }
    if (reading.tilePartIndex.empty())
        return;
    const J2KByteSource& source = *reading.codestream->source;
    Require(reading.tileParts.size() <= reading.tilePartIndex.size(), kBadStructure);
    for (std::size_t index = 0; index < reading.tileParts.size(); ++index) {
        const J2KTilePart& part = reading.tileParts[index];
        const J2KTilePartEntry& entry = reading.tilePartIndex[index];
        const std::size_t end = std::size_t(part.body.data() + part.body.size() - source.bytes.data());
        Require(entry.tile == part.tile && entry.start + entry.length == end, kBadStructure);
    }
}

// The tile-parts from the first SOT on. Returns whether the stream was read to its EOC.
bool ReadTileParts(J2KReading& reading, std::optional<Segment> sot)
{
    J2KCodestream& codestream = *reading.codestream;
    J2KByteSource& source = *codestream.source;
    std::vector<TileProgress> progress(codestream.tiles.size());
    while (sot) {
        Require(sot->code == kSOT, kBadStructure);
        const std::size_t start = source.position - kMarkerSize - kLengthSize - sot->payload.size();
        const std::size_t length = TilePartLength(sot->payload);
        J2KTilePart part = J2KTile_ReadTilePartHeader(codestream, sot->payload, progress);
        // A length of 0 runs to the end, which only the last tile-part may do.
        const std::size_t end =
            length == 0 ? source.bytes.size() - std::min<std::size_t>(kMarkerSize, source.Left()) : start + length;
        Require(end >= source.position, kBadStructure);
        if (end > source.bytes.size())
            return false;
        part.body = J2KByteSource_Read(source, end - source.position);
        reading.tileParts.push_back(std::move(part));
        if (J2KByteSource_IsExhausted(source))
            return false;
        const std::optional<Segment> next = J2KCodestream_ReadMarkerSegments(source);
        if (next && next->code == kEOC)
            return true;
        sot = next;
    }
    return false;
}

} // namespace

J2KResult J2KCodestream_Read(ByteSpan bytes, J2KReading& reading, bool strict) noexcept
{
    reading = {};
    return ResultOf([&] {
        reading.codestream = J2KCodestream_CreateForInput(bytes);
        reading.codestream->strictReading = strict;
        const std::optional<Segment> sot = J2KCodestream_ReadMainHeader(reading);
        const J2KByteSource& source = *reading.codestream->source;
        const std::size_t firstSot = source.position - (sot ? kMarkerSize + kLengthSize + sot->payload.size() : 0);
        reading.ended = ReadTileParts(reading, sot);
        Require(reading.ended || !strict, kBadStructure);
        CheckTilePartIndex(reading, firstSot);
        Require(!reading.ended || reading.tileParts.size() == reading.tilePartIndex.size() ||
                    reading.tilePartIndex.empty(),
                kBadStructure);
    });
}

} // namespace vorn::j2k
