// The packets read back: on streams that OpenJPEG wrote with each of its options and on our own, the code-block
// bytes must account for every byte of each tile-part, and our packet writer, given what was read, must write the
// same bytes again.
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/packets/header_bits.h"
#include "codecs/jpeg2000/packets/packet.h"
#include "codecs/jpeg2000/packets/packet_length.h"
#include "codecs/jpeg2000/reader/bit_reader.h"
#include "codecs/jpeg2000/reader/packet_reader.h"
#include "tests/codecs/jpeg2000/decoders.h"
#include "tests/codecs/jpeg2000/features.h"
#include "tests/codecs/jpeg2000/frame.h"

#include <gmock/gmock.h>

#include <functional>
#include <numeric>

namespace vorn::j2k {
namespace {

using namespace test;

J2KReading ReadAll(const Bytes& stream)
{
    J2KReading reading;
    EXPECT_EQ(J2KCodestream_Read(stream, reading, true), kSuccess);
    EXPECT_EQ(J2KReading_ReadPackets(reading), kSuccess);
    return reading;
}

// Reads the packets as a reader that resynchronises after damage, which must come through.
void ReadTolerantly(const Bytes& stream, J2KReading& reading)
{
    ASSERT_EQ(J2KCodestream_Read(stream, reading), kSuccess);
    reading.codestream->tolerantReading = true;
    ASSERT_EQ(J2KReading_ReadPackets(reading), kSuccess);
}

std::vector<std::int64_t> PacketLengths(const std::vector<ByteSpan>& segments)
{
    std::vector<std::int64_t> lengths;
    std::int64_t length = 0;
    for (const ByteSpan segment : segments) {
        for (const std::uint8_t byte : segment) {
            length = length << kLengthGroupBits | (byte & (kLengthContinues - 1));
            if ((byte & kLengthContinues) == 0) {
                lengths.push_back(length);
                length = 0;
            }
        }
    }
    return lengths;
}

constexpr std::int64_t kSopSize = 6;

// Each tile-part is its packets end to end; each packet is its SOP, its header and its code-block bytes; PLT agrees.
void ExpectPacketsFillTheTileParts(const J2KReading& reading)
{
    for (const J2KTilePart& part : reading.tileParts) {
        const J2KTile& tile = *reading.codestream->tiles[part.tile].tile;
        const std::uint8_t* at = part.body.data();
        std::vector<std::int64_t> sizes;
        for (const J2KPacketRead& packet : part.packets) {
            ASSERT_EQ(packet.bytes.data(), at);
            at += packet.bytes.size();
            sizes.push_back(std::ssize(packet.bytes));
            EXPECT_EQ(std::ssize(packet.bytes), (tile.sop ? kSopSize : 0) + std::ssize(packet.header) + packet.body);
        }
        EXPECT_EQ(at, part.body.data() + part.body.size());
        if (!part.packetLengths.empty()) {
            EXPECT_EQ(PacketLengths(part.packetLengths), sizes);
        }
    }
}

// What every code-block holds is what the packets' bodies brought.
void ExpectBlocksHoldTheBodies(const J2KReading& reading)
{
    std::int64_t bodies = 0;
    for (const J2KTilePart& part : reading.tileParts) {
        for (const J2KPacketRead& packet : part.packets)
            bodies += packet.body;
    }
    std::int64_t held = 0;
    std::int64_t lengths = 0;
    for (const J2KTileEntry& entry : reading.codestream->tiles) {
        for (const J2KTileComp& component : entry.tile->components) {
            for (const J2KResolution& resolution : component.resolutions) {
                for (const J2KPrecinctSlot& slot : resolution.slots) {
                    for (const J2KPrecinctBand& band : slot.precinct->bands) {
                        for (const J2KBlockNode& node : band.blocks) {
                            held += std::int64_t(node.bytes.Size());
                            for (const J2KPass& pass : node.passes)
                                lengths += pass.length;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(held, bodies);
    EXPECT_EQ(lengths, bodies);
}

// Our packet writer, fed with what was read, writes each tile's packets again in the order they were read.
void ExpectPacketWriterRepeatsThem(const J2KReading& reading)
{
    J2KCodestream& codestream = *reading.codestream;
    for (J2KTileEntry& entry : codestream.tiles) {
        J2KTile& tile = *entry.tile;
        Bytes original;
        std::vector<const J2KPacketRead*> packets;
        for (const J2KTilePart& part : reading.tileParts) {
            if (part.tile != tile.index)
                continue;
            original.insert(original.end(), part.body.begin(), part.body.end());
            for (const J2KPacketRead& packet : part.packets)
                packets.push_back(&packet);
        }
        for (J2KTileComp& component : tile.components) {
            for (J2KResolution& resolution : component.resolutions) {
                for (J2KPrecinctSlot& slot : resolution.slots)
                    slot.precinct->layersDone = 0;
            }
        }
        Bytes written(original.size() + 1);
        codestream.sink = J2KByteSink{written};
        tile.packetsDone = 0;
        for (const J2KPacketRead* packet : packets) {
            J2KResolution& resolution = tile.components[packet->component].resolutions[packet->resolution];
            const std::optional<int> threshold =
                packet->empty ? std::nullopt : std::optional(0xFFFF - packet->layer - 1);
            J2KPacket_Emit(*resolution.Slot(packet->precinct).precinct, threshold);
        }
        written.resize(std::size_t(codestream.sink->count));
        EXPECT_EQ(written, original) << "tile " << tile.index;
    }
}

struct Stream {
    const char* name;
    Bytes bytes;
};

std::vector<Stream> Streams()
{
    const Image grey = Noise(90, 70, 1, 12);
    std::vector<Stream> streams;
    const auto openJpeg = [&](const char* name, const Image& image, const std::string& options) {
        streams.push_back({name, EncodeWithOpenJpeg(image, options)});
    };
    openJpeg("Default", OddSizedPicture(), "");
    openJpeg("LayersLrcp", OddSizedPicture(), "-r 40,20,10 -p LRCP");
    openJpeg("LayersRlcpPrecincts", OddSizedPicture(), "-r 30,10,1 -p RLCP -c [32,32],[16,16]");
    openJpeg("RpclPrecinctsSmallBlocks", OddSizedPicture(), "-p RPCL -c [64,64],[32,32],[16,16] -b 16,32 -n 3");
    openJpeg("PcrlTilesTileParts", OddSizedPicture(), "-p PCRL -t 48,40 -TP R -PLT -r 20,5");
    openJpeg("CprlSopEph", OddSizedPicture(), "-p CPRL -SOP -EPH -r 20,8,2 -c [32,32]");
    openJpeg("AllModesIrreversible", OddSizedPicture(), "-M 63 -I -r 10,3");
    openJpeg("Bypass", grey, "-M 1 -r 4,2,1");
    openJpeg("ProgressionChange", OddSizedPicture(), "-POC T1=0,0,1,3,3,LRCP/T1=3,0,1,6,3,CPRL -r 20,4");
    openJpeg("OffsetTilesComponentParts", grey, "-d 11,7 -T 3,2 -t 32,32 -n 3 -TP R -PLT");
    // The edge tiles leave the lowest resolutions without samples: one writer sends their packets in tile-parts of
    // their own, and leaves them out otherwise.
    openJpeg("EdgeTilesSamplelessResolutionParts", grey, "-d 11,7 -T 3,2 -t 32,32 -TP R -PLT");
    openJpeg("EdgeTilesSamplelessResolutions", grey, "-d 11,7 -T 3,2 -t 32,32 -p RPCL -SOP -EPH -r 5,1");
    for (const double ratio : {kLossless, 10.0})
        streams.push_back(
            {ratio == kLossless ? "OursLossless" : "OursRatio10", Frame(OddSizedPicture(), ratio).Compress()});
    return streams;
}

TEST(Jpeg2000PacketReader, ReadsEveryPacketAndItsWriterRepeatsIt)
{
    for (const Stream& stream : Streams()) {
        SCOPED_TRACE(stream.name);
        const J2KReading reading = ReadAll(stream.bytes);
        ASSERT_FALSE(reading.tileParts.empty());
        ExpectPacketsFillTheTileParts(reading);
        ExpectBlocksHoldTheBodies(reading);
        ExpectPacketWriterRepeatsThem(reading);
    }
}

class Jpeg2000PacketReaderOnOurFeatures : public testing::TestWithParam<Feature> {};

INSTANTIATE_TEST_SUITE_P(Streams, Jpeg2000PacketReaderOnOurFeatures, testing::ValuesIn(Features()),
                         [](const auto& test) { return test.param.name; });

TEST_P(Jpeg2000PacketReaderOnOurFeatures, ReadsEveryPacketAndTheWriterRepeatsIt)
{
    for (const double ratio : {kLossless, 8.0}) {
        const Bytes stream = EncodeAdjusted(Frame(OddSizedPicture(), ratio), GetParam().adjustments);
        const J2KReading reading = ReadAll(stream);
        ExpectPacketsFillTheTileParts(reading);
        ExpectBlocksHoldTheBodies(reading);
        ExpectPacketWriterRepeatsThem(reading);
    }
}

// The stream's only tile-part has no segment but SOT before its SOD.
constexpr std::ptrdiff_t kTilePartHeaderSize = 14;
constexpr std::size_t kPsotAt = 6;

int Word(const Bytes& bytes, std::size_t at)
{
    return bytes.at(at) << 8 | bytes.at(at + 1);
}

std::size_t Psot(const Bytes& stream, std::size_t sot)
{
    return std::size_t(Word(stream, sot + kPsotAt)) << 16 | std::size_t(Word(stream, sot + kPsotAt + 2));
}

void SetPsot(Bytes& stream, std::size_t sot, std::size_t length)
{
    for (std::size_t i = 0; i < 4; ++i)
        stream.at(sot + kPsotAt + i) = std::uint8_t(length >> (24 - 8 * i));
}

// The headers of all packets moved, SOP markers aside, into one PPM segment of the main header, or into a PPT segment
// in each tile-part's header. The tile-parts must have no segment but SOT before their SOD.
Bytes WithPackedHeaders(const Bytes& stream, const J2KReading& reading, J2KMarker marker)
{
    const auto put16 = [](Bytes& bytes, std::size_t value) {
        bytes.insert(bytes.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
    };
    const auto put32 = [&](Bytes& bytes, std::size_t value) {
        put16(bytes, value >> 16);
        put16(bytes, value & 0xFFFF);
    };
    const auto segment = [&](Bytes& bytes, const Bytes& payload, int index) {
        put16(bytes, marker);
        put16(bytes, 3 + payload.size());
        bytes.push_back(std::uint8_t(index)); // Zppm, Zppt
        bytes.insert(bytes.end(), payload.begin(), payload.end());
    };
    const auto sotOf = [&](const J2KTilePart& part) {
        return stream.begin() + (part.body.data() - stream.data()) - kTilePartHeaderSize;
    };
    Bytes mainHeaders; // Nppm and the headers, for each tile-part
    std::vector<Bytes> parts;
    for (const J2KTilePart& part : reading.tileParts) {
        Bytes headers;
        Bytes bodies;
        for (const J2KPacketRead& packet : part.packets) {
            headers.insert(headers.end(), packet.header.begin(), packet.header.end());
            const auto sop = std::ptrdiff_t(packet.bytes.size() - packet.header.size()) - packet.body;
            bodies.insert(bodies.end(), packet.bytes.begin(), packet.bytes.begin() + sop);
            bodies.insert(bodies.end(), packet.bytes.end() - packet.body, packet.bytes.end());
        }
        Bytes& bytes = parts.emplace_back(sotOf(part), sotOf(part) + 12);
        if (marker == kPPT) {
            segment(bytes, headers, part.index); // one segment in each of the tile's tile-parts
        } else {
            put32(mainHeaders, headers.size());
            mainHeaders.insert(mainHeaders.end(), headers.begin(), headers.end());
        }
        put16(bytes, kSOD);
        bytes.insert(bytes.end(), bodies.begin(), bodies.end());
        SetPsot(bytes, 0, bytes.size());
    }
    Bytes packed(stream.begin(), sotOf(reading.tileParts.at(0)));
    if (marker == kPPM)
        segment(packed, mainHeaders, 0);
    for (const Bytes& part : parts)
        packed.insert(packed.end(), part.begin(), part.end());
    put16(packed, kEOC);
    return packed;
}

TEST(Jpeg2000PacketReader, ReadsHeadersPackedIntoTheMainOrTheTilePartHeader)
{
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-r 30,10 -c [32,32]");
    const J2KReading inline_ = ReadAll(stream);
    ASSERT_THAT(inline_.tileParts, testing::SizeIs(1));
    for (const J2KMarker marker : {kPPM, kPPT}) {
        const Bytes packedStream = WithPackedHeaders(stream, inline_, marker); // the reading points into it
        const J2KReading packed = ReadAll(packedStream);
        const std::vector<J2KPacketRead>& expected = inline_.tileParts[0].packets;
        const std::vector<J2KPacketRead>& packets = packed.tileParts.at(0).packets;
        ASSERT_EQ(packets.size(), expected.size()) << marker;
        for (std::size_t index = 0; index < packets.size(); ++index) {
            EXPECT_TRUE(std::ranges::equal(packets[index].header, expected[index].header)) << index;
            EXPECT_EQ(packets[index].body, expected[index].body) << index;
            EXPECT_EQ(std::ssize(packets[index].bytes), packets[index].body) << index;
        }
    }
}

// A layer limit keeps the passes and bytes of the layers below it.
TEST(Jpeg2000PacketReader, LoadsTheLayersBelowALimit)
{
    const J2KReading reading = ReadAll(EncodeWithOpenJpeg(OddSizedPicture(), "-r 40,20,10 -c [32,32]"));
    constexpr int kLayers = 3;
    std::array<std::int64_t, kLayers + 1> bodies{};
    for (const J2KPacketRead& packet : reading.tileParts.at(0).packets)
        bodies[std::size_t(packet.layer) + 1] += packet.body;
    std::partial_sum(bodies.begin(), bodies.end(), bodies.begin());

    std::array<std::int64_t, kLayers + 1> loaded{};
    J2KBlockJob job;
    for (J2KTileComp& component : reading.codestream->tiles[0].tile->components) {
        for (J2KResolution& resolution : component.resolutions) {
            for (J2KPrecinctSlot& slot : resolution.slots) {
                for (J2KPrecinctBand& band : slot.precinct->bands) {
                    for (J2KBlockNode& node : band.blocks) {
                        J2KBlockNode_LoadPasses(node, kLayers, job);
                        const std::vector<std::uint8_t> all = job.bytes;
                        for (int limit = 0; limit <= kLayers; ++limit) {
                            J2KBlockNode_LoadPasses(node, limit, job);
                            loaded[std::size_t(limit)] += std::ssize(job.bytes);
                            ASSERT_TRUE(std::ranges::equal(job.bytes, std::span(all).first(job.bytes.size())));
                            const auto ends = std::ranges::count_if(job.passes, [&](const J2KPass& pass) {
                                return J2KPass_LayerEnded(pass).value_or(limit) < limit;
                            });
                            EXPECT_LE(ends, limit);
                            if (!job.passes.empty()) {
                                EXPECT_LT(J2KPass_LayerEnded(job.passes.back()).value_or(kLayers), limit);
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(loaded, bodies);
}

// A packet lost halfway leaves its header's word on a block whose bytes never came: those layers are not loaded.
TEST(Jpeg2000PacketReader, LoadsNoLayerBeyondTheBytesThatCame)
{
    J2KBufServer server;
    J2KBlockNode node{J2KChunkChain(server)};
    const Bytes bytes(5, 0xA5);
    node.bytes.Append(bytes);
    node.passes = {{3, 0xFFFF}, {4, 0}, {6, 0xFFFE}}; // layer 0 ends at 3 bytes, layer 1 at 13
    J2KBlockJob job;
    J2KBlockNode_LoadPasses(node, kMaxLayers, job);
    EXPECT_EQ(job.passes.size(), 1u);
    EXPECT_EQ(job.bytes, Bytes(3, 0xA5));
}

// ISO/IEC 15444-1 B.10.1: after 0xFF a byte carries seven bits, and a header that ends on 0xFF has one byte more.
TEST(Jpeg2000PacketReader, BitReaderSkipsTheStuffedBits)
{
    const Bytes bytes = {0xFF, 0x7F, 0xFF, 0x00, 0x80};
    J2KByteSource source{bytes};
    J2KBitReader bits{source};
    EXPECT_EQ(J2KBitReader_GetBits(bits, 8), 0xFFu);
    EXPECT_EQ(J2KBitReader_GetBits(bits, 7), 0x7Fu);
    EXPECT_EQ(J2KBitReader_GetBits(bits, 8), 0xFFu);
    J2KBitReader_Align(bits);
    EXPECT_EQ(source.position, 4u);
    EXPECT_EQ(J2KBitReader_GetBit(bits), true);
    EXPECT_EQ(J2KBitReader_GetBits(bits, 7), 0u);
    EXPECT_EQ(ResultOf([&] { J2KBitReader_GetBit(bits); }), kUnreadable);
}

// Damage inside the packets is refused with its code, or read as other valid packets; never past the bytes.
TEST(Jpeg2000PacketReader, RefusesDamagedPackets)
{
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-SOP -EPH -r 20,5");
    const J2KReading reading = ReadAll(stream);
    const J2KPacketRead& first = reading.tileParts.at(0).packets.at(0);
    const auto at = [&](const std::uint8_t* byte) { return std::size_t(byte - stream.data()); };
    const auto changed = [&](std::size_t place, std::uint8_t value) {
        Bytes copy = stream;
        copy.at(place) = value;
        return copy;
    };
    Bytes longer = stream; // one byte more in the last tile-part, after its last packet
    longer.insert(longer.end() - kMarkerSize, 0);
    const std::size_t sot = at(reading.tileParts[0].body.data()) - kTilePartHeaderSize;
    ASSERT_EQ(Word(stream, sot), kSOT);
    SetPsot(longer, sot, Psot(stream, sot) + 1);

    const Bytes withPlt = EncodeWithOpenJpeg(OddSizedPicture(), "-PLT -r 20,5");
    const Bytes pltMarker = {0xFF, 0x58};
    const auto pltAt = std::search(withPlt.begin(), withPlt.end(), pltMarker.begin(), pltMarker.end());
    ASSERT_NE(pltAt, withPlt.end());
    Bytes plt = withPlt;
    ++plt.at(std::size_t(pltAt - withPlt.begin()) + 5); // the first length, of one byte

    const struct {
        const char* name;
        Bytes bytes;
        J2KResult result;
    } cases[] = {
        {"SopLength", changed(at(first.bytes.data()) + 3, 5), kUnreadable},
        {"SopOfAnotherPacket", changed(at(first.bytes.data()) + 5, 1), kUnreadable},
        {"NoEph", changed(at(first.header.data() + first.header.size()) - 1, 0x93), kUnreadable},
        {"BytesAfterTheLastPacket", longer, kBadStructure},
        {"PacketLengthOfAnother", plt, kUnreadable},
    };
    for (const auto& [name, bytes, result] : cases) {
        J2KReading damaged;
        ASSERT_EQ(J2KCodestream_Read(bytes, damaged), kSuccess) << name;
        EXPECT_EQ(J2KReading_ReadPackets(damaged), result) << name;
    }

    const std::size_t body = at(reading.tileParts[0].body.data());
    for (std::size_t place = body; place < stream.size() - kMarkerSize; place += 3) {
        for (const std::uint8_t value : {0x00, 0xFF}) {
            const Bytes bytes = changed(place, value);
            J2KReading damaged;
            ASSERT_EQ(J2KCodestream_Read(bytes, damaged), kSuccess);
            const J2KResult result = J2KReading_ReadPackets(damaged);
            EXPECT_TRUE(result == kSuccess || result == kUnreadable || result == kBadStructure) << place;
        }
    }
}

// Whether two packets carry one precinct: of one component and resolution.
bool SamePrecinct(const J2KPacketRead& a, const J2KPacketRead& b)
{
    return a.component == b.component && a.resolution == b.resolution && a.precinct == b.precinct;
}

// A packet of the first layer after the first, with code-block bytes: one whose precinct has packets in later
// layers. The packets' count when there is none.
std::size_t FirstLayerPacketWithBody(const std::vector<J2KPacketRead>& packets)
{
    std::size_t index = 1;
    while (index < packets.size() && (packets[index].layer != 0 || packets[index].body == 0))
        ++index;
    return index;
}

// Strict reading refuses `damaged`. Tolerant reading loses exactly the packets that `lost` names, and reads every
// other as `original` was read from `undamaged`, at the same place; with `lostKeepPlace` the lost ones keep their
// places too.
void ExpectDamageLosesOnly(const Bytes& damaged, const Bytes& undamaged, const std::vector<J2KPacketRead>& original,
                           const std::function<bool(std::size_t)>& lost, bool lostKeepPlace)
{
    J2KReading strict;
    ASSERT_EQ(J2KCodestream_Read(damaged, strict), kSuccess);
    EXPECT_NE(J2KReading_ReadPackets(strict), kSuccess);

    J2KReading tolerant;
    ASSERT_NO_FATAL_FAILURE(ReadTolerantly(damaged, tolerant));
    const std::vector<J2KPacketRead>& packets = tolerant.tileParts.at(0).packets;
    ASSERT_EQ(packets.size(), original.size());
    for (std::size_t index = 0; index < packets.size(); ++index) {
        const bool isLost = lost(index);
        EXPECT_EQ(packets[index].lost, isLost) << index;
        if (isLost && !lostKeepPlace)
            continue;
        EXPECT_EQ(packets[index].bytes.data() - damaged.data(), original[index].bytes.data() - undamaged.data())
            << index;
        if (!isLost) {
            EXPECT_TRUE(std::ranges::equal(packets[index].header, original[index].header)) << index;
            EXPECT_EQ(packets[index].body, original[index].body) << index;
        }
    }
}

// Under tolerant reading a damaged packet is skipped to the next SOP, with the later packets of its precinct; every
// other packet reads as it did undamaged.
TEST(Jpeg2000PacketReader, ReadsOnAtTheNextSopAfterADamagedPacket)
{
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-SOP -EPH -r 40,20,10 -c [32,32]");
    const J2KReading reading = ReadAll(stream);
    const std::vector<J2KPacketRead>& original = reading.tileParts.at(0).packets;
    // A packet of the first layer, with code-block bytes, of a precinct that has packets in later layers.
    const std::size_t victim = FirstLayerPacketWithBody(original);
    ASSERT_LT(victim, original.size());
    const auto at = std::size_t(original[victim].bytes.data() - stream.data());
    const auto damaged = [&](std::size_t from, std::size_t count, std::uint8_t value) {
        Bytes copy = stream;
        std::fill_n(copy.begin() + std::ptrdiff_t(at + from), count, value);
        return copy;
    };
    const std::size_t size = original[victim].bytes.size();
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"Nsop", damaged(5, 1, 0x7B)},
        {"NoSop", damaged(0, 2, 0x00)},
        {"HeaderAndBody", damaged(std::size_t(kSopSize), size - std::size_t(kSopSize), 0xFF)},
    };
    const auto lost = [&](std::size_t index) {
        return index >= victim && SamePrecinct(original[index], original[victim]);
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ExpectDamageLosesOnly(bytes, stream, original, lost, true);
    }
}

// The packets of the tile in order, over its tile-parts.
std::vector<J2KPacketRead> AllPackets(const J2KReading& reading)
{
    std::vector<J2KPacketRead> packets;
    for (const J2KTilePart& part : reading.tileParts)
        packets.insert(packets.end(), part.packets.begin(), part.packets.end());
    return packets;
}

// Damage that ran off the end of a tile-part, or swallowed packets up to it, loses those packets alone: the
// packets after them read as they did undamaged.
TEST(Jpeg2000PacketReader, ReadsOnAfterDamageThatRunsToTheEndOfATilePart)
{
    // The first packet, of the one code-block of the lowest resolution, given a header whose block claims more
    // bytes than the tile-part has: included (its tag trees of one node), no missing plane, one pass, and 13 bits
    // of length, all ones.
    const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), "-SOP -r 40,20,10");
    const J2KReading reading = ReadAll(stream);
    Bytes claim(8);
    J2KByteSink sink{claim};
    J2KHeaderBits bits{sink};
    constexpr int kLblockSteps = 10;
    J2KHeaderBits_PutBits(bits, 0b1110, 4);
    J2KHeaderBits_PutBits(bits, (1 << kLblockSteps) - 1, kLblockSteps);
    J2KHeaderBits_PutBit(bits, false);
    J2KHeaderBits_PutBits(bits, (1 << (3 + kLblockSteps)) - 1, 3 + kLblockSteps);
    J2KHeaderBits_Finish(bits);
    claim.resize(std::size_t(sink.count));
    const J2KPacketRead& first = reading.tileParts.at(0).packets.at(0);
    ASSERT_GE(first.bytes.size(), kSopSize + claim.size());
    ASSERT_GT(std::size_t(1) << (3 + kLblockSteps), reading.tileParts[0].body.size());
    Bytes overrun = stream;
    std::ranges::copy(claim, overrun.begin() + (first.bytes.data() - stream.data()) + kSopSize);

    // Every packet of the first tile-part after the second is swallowed, with its SOP.
    const Bytes split = EncodeWithOpenJpeg(OddSizedPicture(), "-SOP -TP R -p RPCL -r 20,5");
    const J2KReading parts = ReadAll(split);
    ASSERT_GT(parts.tileParts.size(), 2u);
    const J2KTilePart& firstPart = parts.tileParts[0];
    Bytes swallowed = split;
    const auto swallowedFrom = firstPart.packets.at(1).bytes.data() - split.data();
    std::fill(swallowed.begin() + swallowedFrom,
              swallowed.begin() + (firstPart.body.data() + firstPart.body.size() - split.data()), 0);

    const struct {
        const char* name;
        const Bytes& original;
        const Bytes& damaged;
        std::function<bool(const J2KPacketRead&, std::size_t)> lost;
    } cases[] = {
        {"PastTheEnd", stream, overrun,
         [&](const J2KPacketRead& packet, std::size_t) { return SamePrecinct(packet, first); }},
        {"UpToTheEnd", split, swallowed,
         [&](const J2KPacketRead&, std::size_t index) { return index >= 1 && index < firstPart.packets.size(); }},
    };
    for (const auto& [name, original, damaged, lost] : cases) {
        SCOPED_TRACE(name);
        const std::vector<J2KPacketRead> expected = AllPackets(ReadAll(original));
        J2KReading tolerant;
        ASSERT_NO_FATAL_FAILURE(ReadTolerantly(damaged, tolerant));
        const std::vector<J2KPacketRead> packets = AllPackets(tolerant);
        ASSERT_EQ(packets.size(), expected.size());
        for (std::size_t index = 0; index < packets.size(); ++index) {
            EXPECT_EQ(packets[index].lost, lost(expected[index], index)) << index;
            if (!packets[index].lost) {
                EXPECT_EQ(packets[index].bytes.data() - damaged.data(), expected[index].bytes.data() - original.data())
                    << index;
                EXPECT_TRUE(std::ranges::equal(packets[index].header, expected[index].header)) << index;
            }
        }
    }
}

// With packed headers a damaged packet is skipped in the body to the next SOP, and in the headers past its EPH: every
// other packet reads as it did undamaged. Without EPH markers the headers cannot be followed after the damage, and
// the rest of the tile-part is lost.
TEST(Jpeg2000PacketReader, ReadsPackedHeadersOnAfterADamagedPacket)
{
    for (const char* options : {"-SOP -EPH -r 40,20,10 -c [32,32]", "-SOP -r 40,20,10 -c [32,32]"}) {
        const bool eph = std::string_view(options).find("EPH") != std::string_view::npos;
        const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), options);
        const J2KReading inline_ = ReadAll(stream);
        const Image decoded = DecodeWithOpenJpeg(stream);
        for (const J2KMarker marker : {kPPM, kPPT}) {
            SCOPED_TRACE(testing::Message() << options << " in " << std::hex << marker);
            const Bytes packedStream = WithPackedHeaders(stream, inline_, marker);
            ASSERT_EQ(DecodeWithOpenJpeg(packedStream), decoded);
            const J2KReading packed = ReadAll(packedStream);
            const std::vector<J2KPacketRead>& original = packed.tileParts.at(0).packets;
            const std::size_t victim = FirstLayerPacketWithBody(original);
            ASSERT_LT(victim, original.size());
            const auto damaged = [&](ByteSpan span, std::size_t from, std::size_t count) {
                Bytes copy = packedStream;
                std::fill_n(copy.begin() + (span.data() - packedStream.data()) + std::ptrdiff_t(from), count, 0xFF);
                return copy;
            };
            const ByteSpan header = original[victim].header;
            const struct {
                const char* name;
                Bytes bytes;
            } cases[] = {
                {"Nsop", damaged(original[victim].bytes, 5, 1)},
                {"Header", damaged(header, 0, header.size() - (eph ? kMarkerSize : 0))},
            };
            const auto lost = [&](std::size_t index) {
                return index >= victim && (!eph || SamePrecinct(original[index], original[victim]));
            };
            for (const auto& [name, bytes] : cases) {
                SCOPED_TRACE(name);
                ExpectDamageLosesOnly(bytes, packedStream, original, lost, false);
            }
        }
    }
}

// Damage that swallows the bodies of a tile-part's packets loses those packets; the next tile-part's packed headers
// begin with its own first packet, which its first SOP names. Without EPH markers, the packet before the damage is
// lost too: the SOP that would show where it ends is gone.
TEST(Jpeg2000PacketReader, ReadsPackedHeadersOnInTheNextTilePart)
{
    for (const char* options : {"-SOP -EPH -TP R -p RPCL -r 20,5", "-SOP -TP R -p RPCL -r 20,5"}) {
        const std::size_t firstLost = std::string_view(options).find("EPH") != std::string_view::npos ? 1 : 0;
        const Bytes stream = EncodeWithOpenJpeg(OddSizedPicture(), options);
        const J2KReading inline_ = ReadAll(stream);
        const Image decoded = DecodeWithOpenJpeg(stream);
        for (const J2KMarker marker : {kPPM, kPPT}) {
            SCOPED_TRACE(testing::Message() << options << " in " << std::hex << marker);
            const Bytes packedStream = WithPackedHeaders(stream, inline_, marker);
            ASSERT_EQ(DecodeWithOpenJpeg(packedStream), decoded);
            const J2KReading packed = ReadAll(packedStream);
            ASSERT_GT(packed.tileParts.size(), 2u);
            const J2KTilePart& first = packed.tileParts[0];
            ASSERT_GT(first.packets.size(), 2u);
            Bytes damaged = packedStream;
            std::fill(damaged.begin() + (first.packets[1].bytes.data() - packedStream.data()),
                      damaged.begin() + (first.body.data() + first.body.size() - packedStream.data()), 0);

            J2KReading tolerant;
            ASSERT_NO_FATAL_FAILURE(ReadTolerantly(damaged, tolerant));
            const std::vector<J2KPacketRead> expected = AllPackets(packed);
            const std::vector<J2KPacketRead> packets = AllPackets(tolerant);
            ASSERT_EQ(packets.size(), expected.size());
            for (std::size_t index = 0; index < packets.size(); ++index) {
                EXPECT_EQ(packets[index].lost, index >= firstLost && index < first.packets.size()) << index;
                if (!packets[index].lost) {
                    EXPECT_TRUE(std::ranges::equal(packets[index].header, expected[index].header)) << index;
                    EXPECT_EQ(packets[index].body, expected[index].body) << index;
                }
            }
        }
    }
}

// Packets of resolutions without samples are not taken for damage.
TEST(Jpeg2000PacketReader, ReadsTolerantlyWhatTheEdgeTilesHold)
{
    const Image grey = Noise(90, 70, 1, 12);
    for (const char* options : {"-d 11,7 -T 3,2 -t 32,32 -SOP", "-d 11,7 -T 3,2 -t 32,32 -SOP -TP R"}) {
        const Bytes stream = EncodeWithOpenJpeg(grey, options);
        J2KReading reading;
        ASSERT_EQ(J2KCodestream_Read(stream, reading, true), kSuccess);
        reading.codestream->tolerantReading = true;
        ASSERT_EQ(J2KReading_ReadPackets(reading), kSuccess) << options;
        for (const J2KTilePart& part : reading.tileParts) {
            EXPECT_FALSE(std::ranges::any_of(part.packets, &J2KPacketRead::lost)) << options << " tile " << part.tile;
        }
        ExpectPacketsFillTheTileParts(reading);
    }
}

// A tile read again is set up anew in its place: the second reading finds what the first did and holds no more
// chunks, and with the precincts that B-16 counts the tile has them all and none from before.
TEST(Jpeg2000PacketReader, ATileReadAgainIsSetUpAnew)
{
    const Bytes stream = EncodeWithOpenJpeg(Noise(90, 70, 1, 12), "-d 11,7 -T 3,2 -t 32,32 -TP R -PLT");
    J2KReading reading = ReadAll(stream);
    const auto packetsOf = [&] {
        std::vector<std::tuple<int, int, J2KPoint, int, const std::uint8_t*, std::size_t, std::int64_t>> packets;
        for (const J2KTilePart& part : reading.tileParts) {
            for (const J2KPacketRead& p : part.packets)
                packets.emplace_back(p.component, p.resolution, p.precinct, p.layer, p.bytes.data(), p.bytes.size(),
                                     p.body);
        }
        return packets;
    };
    const auto firstPackets = packetsOf();
    const std::size_t chunks = reading.codestream->bufferServer.inUse;
    ASSERT_EQ(J2KReading_ReadPackets(reading), kSuccess);
    EXPECT_EQ(packetsOf(), firstPackets);
    EXPECT_EQ(reading.codestream->bufferServer.inUse, chunks);
    ExpectBlocksHoldTheBodies(reading);

    // The corner tile's lowest resolutions have no samples.
    J2KCodestream& codestream = *reading.codestream;
    J2KTile& tile = *codestream.tiles.back().tile;
    J2KTile_Open(tile);
    const std::int64_t precincts = tile.precinctCount;
    codestream.samplelessPrecincts = true;
    J2KTile_Open(tile);
    EXPECT_GT(tile.precinctCount, precincts);
    EXPECT_LT(codestream.bufferServer.inUse, chunks);
    std::int64_t slots = 0;
    for (const J2KTileComp& component : tile.components) {
        for (const J2KResolution& resolution : component.resolutions) {
            slots += std::ssize(resolution.slots);
            EXPECT_TRUE(std::ranges::none_of(
                resolution.slots, [](const J2KPrecinctSlot& slot) { return slot.precinct || slot.released; }));
        }
    }
    EXPECT_EQ(slots, tile.precinctCount);
    EXPECT_EQ(tile.packetsDone, 0);
    const std::optional<J2KPacketPlace> first = J2KSequencer_Next(tile);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->layer, 0);
    EXPECT_EQ(first->resolution, &tile.components[0].resolutions[0]);
}

// The main header's indexes: TLM gives each tile-part's tile and place, PLM the lengths of all packets in order.
TEST(Jpeg2000PacketReader, ChecksTheTilePartIndexAndThePacketLengthsOfTheMainHeader)
{
    const Bytes indexed = EncodeWithOpenJpeg(OddSizedPicture(), "-t 48,40 -TP R -TLM -PLT -r 20,5");
    const Bytes tlmMarker = {0xFF, 0x55};
    const auto tlmAt =
        std::size_t(std::search(indexed.begin(), indexed.end(), tlmMarker.begin(), tlmMarker.end()) - indexed.begin());
    ASSERT_LT(tlmAt, indexed.size());
    {
        const J2KReading reading = ReadAll(indexed);
        ASSERT_EQ(reading.tilePartIndex.size(), reading.tileParts.size());
        for (std::size_t index = 0; index < reading.tileParts.size(); ++index) {
            const J2KTilePartEntry& entry = reading.tilePartIndex[index];
            EXPECT_EQ(Word(indexed, entry.start), kSOT) << index;
            EXPECT_EQ(entry.tile, reading.tileParts[index].tile) << index;
            EXPECT_EQ(Psot(indexed, entry.start), entry.length) << index;
        }
    }

    // The same lengths as one PLM segment before the first SOT: each tile-part's PLT payload under its Nplm.
    const J2KReading plain = ReadAll(indexed);
    Bytes plm = {0xFF, 0x57, 0, 0, 0};
    for (const J2KTilePart& part : plain.tileParts) {
        Bytes lengths;
        for (const ByteSpan segment : part.packetLengths)
            lengths.insert(lengths.end(), segment.begin(), segment.end());
        ASSERT_LE(lengths.size(), 255u);
        plm.push_back(std::uint8_t(lengths.size()));
        plm.insert(plm.end(), lengths.begin(), lengths.end());
    }
    plm[2] = std::uint8_t((plm.size() - 2) >> 8);
    plm[3] = std::uint8_t(plm.size() - 2);
    const auto firstSot = std::size_t(plain.tilePartIndex.at(0).start);
    Bytes withPlm = indexed;
    withPlm.insert(withPlm.begin() + std::ptrdiff_t(firstSot), plm.begin(), plm.end());
    EXPECT_FALSE(ReadAll(withPlm).packetLengths.empty());

    const auto changed = [](Bytes bytes, std::size_t place, int change) {
        bytes.at(place) = std::uint8_t(bytes.at(place) + change);
        return bytes;
    };
    constexpr std::size_t kFirstPtlm = 6; // after the marker, Ltlm, Ztlm and Stlm
    const struct {
        const char* name;
        Bytes bytes;
        J2KResult headers;
        J2KResult packets;
    } cases[] = {
        {"TileLongerThanTlmSays", changed(indexed, tlmAt + kFirstPtlm + 2 + 1, 1), kBadStructure, kSuccess},
        {"TlmOfAnotherTile", changed(indexed, tlmAt + kFirstPtlm, 1), kBadStructure, kSuccess},
        {"PacketLongerThanPlmSays", changed(withPlm, firstSot + 6, 1), kSuccess, kUnreadable},
    };
    for (const auto& [name, bytes, headers, packets] : cases) {
        J2KReading damaged;
        ASSERT_EQ(J2KCodestream_Read(bytes, damaged), headers) << name;
        if (headers == kSuccess) {
            EXPECT_EQ(J2KReading_ReadPackets(damaged), packets) << name;
        }
    }
}

} // namespace
} // namespace vorn::j2k
