// The packets read back: on streams that OpenJPEG wrote with each of its options and on our own, the code-block
// bytes must account for every byte of each tile-part, and our packet writer, given what was read, must write the
// same bytes again.
#include "codecs/jpeg2000/base/markers.h"
#include "codecs/jpeg2000/packets/packet.h"
#include "codecs/jpeg2000/packets/packet_length.h"
#include "codecs/jpeg2000/reader/bit_reader.h"
#include "codecs/jpeg2000/reader/packet_reader.h"
#include "tests/codecs/jpeg2000/decoders.h"
#include "tests/codecs/jpeg2000/frame.h"

#include <gmock/gmock.h>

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

} // namespace
} // namespace vorn::j2k
