// A program of its own, because it counts what the allocator holds. A reading whose consumer takes each precinct as it
// completes must hold no more for a large stream than for a small one, and yield the same bytes as one that keeps
// everything.
#include "codecs/jpeg2000/reader/packet_reader.h"
#include "tests/codecs/jpeg2000/decoders.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);
std::size_t g_live = 0;
std::size_t g_peak = 0;

} // namespace

void* operator new(std::size_t size)
{
    auto* block = static_cast<std::byte*>(std::malloc(size + kHeader));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    g_peak = std::max(g_peak, g_live += size);
    return block + kHeader;
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    if (!memory)
        return;
    std::byte* block = static_cast<std::byte*>(memory) - kHeader;
    g_live -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory) noexcept
{
    operator delete(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace vorn::j2k {
namespace {

using namespace test;

// What the code-blocks were given, in any order: a sum of one hash per block, of its place, passes and bytes.
struct Digest {
    std::uint64_t sum = 0;
    std::int64_t blocks = 0;
    std::int64_t bytes = 0;

    void Add(const J2KPrecinct& precinct, const J2KBlockJob& job)
    {
        std::uint64_t hash = 0xCBF29CE484222325;
        const auto mix = [&](std::int64_t value) { hash = (hash ^ std::uint64_t(value)) * 0x100000001B3; };
        const J2KResolution& resolution = *precinct.resolution;
        for (const std::int64_t value :
             {std::int64_t(resolution.component->tile->index), std::int64_t(resolution.component->index),
              std::int64_t(resolution.number), std::int64_t(job.band), job.region.start.y, job.region.start.x,
              std::int64_t(job.missingPlanes)})
            mix(value);
        for (const J2KPass& pass : job.passes) {
            mix(pass.length);
            mix(pass.slope);
        }
        for (const std::uint8_t byte : job.bytes)
            mix(byte);
        sum += hash;
        ++blocks;
        bytes += std::ssize(job.bytes);
    }

    bool operator==(const Digest&) const = default;
};

// The packets yielded, in any order: where each lies, in which tile-part, and what its header said.
struct PacketDigest {
    std::uint64_t sum = 0;
    std::int64_t packets = 0;

    void Add(const Bytes& stream, std::int64_t part, const J2KPacketRead& packet)
    {
        std::uint64_t hash = 0xCBF29CE484222325;
        for (const std::int64_t value :
             {part, std::int64_t(packet.component), std::int64_t(packet.resolution), packet.precinct.y,
              packet.precinct.x, std::int64_t(packet.layer), packet.bytes.data() - stream.data(),
              std::ssize(packet.bytes), packet.header.data() - stream.data(), std::ssize(packet.header), packet.body,
              std::int64_t(packet.lost)})
            hash = (hash ^ std::uint64_t(value)) * 0x100000001B3;
        sum += hash;
        ++packets;
    }

    bool operator==(const PacketDigest&) const = default;
};

void TakeInto(Digest& digest, J2KPrecinct& precinct)
{
    J2KPrecinct_TakeBlocks(precinct, kMaxLayers, [&](const J2KBlockJob& job) { digest.Add(precinct, job); });
}

struct Reading {
    Digest digest;
    PacketDigest packets;
    std::size_t peakBytes = 0; // above what the input and the test held before
    std::size_t peakChunks = 0;
    std::size_t tileParts = 0;
    std::int64_t largestTile = 0; // in precincts, when the tiles are kept
};

// With a consumer, each precinct goes into the digest as it completes, or is left, under a budget; without, the
// digest is taken of every precinct after the reading.
enum class Mode {
    Keep,
    Take,
    LeaveUnderBudget
};

Reading Read(const Bytes& stream, Mode mode, std::size_t budget = SIZE_MAX)
{
    Reading result;
    const std::size_t before = g_live;
    g_peak = g_live;
    {
        J2KReading reading;
        EXPECT_EQ(J2KCodestream_Read(stream, reading, true), kSuccess);
        reading.codestream->bufferServer.budget = budget;
        if (mode == Mode::Take)
            reading.consumer = [&](J2KPrecinct& precinct) { TakeInto(result.digest, precinct); };
        if (mode != Mode::Keep) {
            reading.packetConsumer = [&](const J2KTilePart& part, const J2KPacketRead& packet) {
                result.packets.Add(stream, &part - reading.tileParts.data(), packet);
            };
        }
        if (mode == Mode::LeaveUnderBudget)
            reading.consumer = [](J2KPrecinct&) {};
        EXPECT_EQ(J2KReading_ReadPackets(reading), kSuccess);
        result.peakBytes = g_peak - before;
        result.peakChunks = reading.codestream->bufferServer.peak;
        result.tileParts = reading.tileParts.size();
        for (J2KTileEntry& entry : reading.codestream->tiles) {
            EXPECT_EQ(entry.tile != nullptr, mode == Mode::Keep);
            if (!entry.tile)
                continue;
            result.largestTile = std::max(result.largestTile, entry.tile->precinctCount);
            for (J2KTileComp& component : entry.tile->components) {
                for (J2KResolution& resolution : component.resolutions) {
                    for (J2KPrecinctSlot& slot : resolution.slots) {
                        if (slot.precinct)
                            TakeInto(result.digest, *slot.precinct);
                    }
                }
            }
        }
        for (const J2KTilePart& part : reading.tileParts) {
            EXPECT_TRUE(mode == Mode::Keep || part.packets.empty());
            for (const J2KPacketRead& packet : part.packets)
                result.packets.Add(stream, &part - reading.tileParts.data(), packet);
        }
    }
    return result;
}

constexpr std::size_t kChunkSize = sizeof(J2KCodeBuffer);

TEST(Jpeg2000ReadingMemory, FollowsThePrecinctsInFlightNotTheInput)
{
    const Image small = Photograph(2000, 2000, 1);
    const Image large = Photograph(8000, 8000, 1);
    for (const char* options : {"-t 1024,1024 -TP R -p RPCL -c [256,256]", "-p RPCL -c [128,128]"}) {
        SCOPED_TRACE(options);
        const Bytes smallStream = EncodeWithOpenJpeg(small, options);
        const Bytes largeStream = EncodeWithOpenJpeg(large, options);

        const Reading smallTaken = Read(smallStream, Mode::Take);
        const Reading kept = Read(largeStream, Mode::Keep);
        const Reading taken = Read(largeStream, Mode::Take);
        EXPECT_EQ(taken.digest, kept.digest);
        EXPECT_EQ(taken.packets, kept.packets);
        // Kept, the code-block bytes are all held at the end; taken, those of a few precincts at a time.
        EXPECT_GE(kept.peakChunks * kChunkSize, std::size_t(kept.digest.bytes));
        EXPECT_GT(kept.digest.bytes, 8 << 20);
        EXPECT_LT(taken.peakChunks * kChunkSize, std::size_t(kept.digest.bytes) / 50);
        EXPECT_LE(taken.peakChunks, smallTaken.peakChunks * 5 / 4);
        EXPECT_LT(taken.peakBytes, kept.peakBytes / 20);
        // What grows with the input is the index of its tile-parts and the precinct slots of a tile being read: a few
        // hundred bytes for each, against tens of kilobytes of code-block bytes.
        constexpr std::size_t kPerTilePart = 512;
        constexpr std::size_t kPerPrecinct = 96;
        EXPECT_LE(taken.peakBytes,
                  smallTaken.peakBytes + kPerTilePart * taken.tileParts + kPerPrecinct * std::size_t(kept.largestTile));
        std::printf("%s: %zu bytes, %zu tile-parts, %lld precincts in the largest tile; peak %zu bytes (%zu in "
                    "chunks) taken, %zu kept; 1/16 the input: peak %zu bytes (%zu in chunks)\n",
                    options, largeStream.size(), taken.tileParts, static_cast<long long>(kept.largestTile),
                    taken.peakBytes, taken.peakChunks * kChunkSize, kept.peakBytes, smallTaken.peakBytes,
                    smallTaken.peakChunks * kChunkSize);
    }
}

// Precincts that the consumer leaves are parked, and released, oldest first, when the chunks exceed the budget.
TEST(Jpeg2000ReadingMemory, ReleasesParkedPrecinctsOverTheBudget)
{
    const Bytes stream = EncodeWithOpenJpeg(Photograph(2000, 2000, 1), "-p RPCL -c [128,128] -r 40,10,1");
    const Reading kept = Read(stream, Mode::Keep);
    constexpr std::size_t kBudget = 64 << 10;
    const Reading left = Read(stream, Mode::LeaveUnderBudget, kBudget);
    EXPECT_GT(kept.peakChunks * kChunkSize, 8 * kBudget);
    EXPECT_LT(left.peakChunks * kChunkSize, 2 * kBudget);
    EXPECT_EQ(left.packets, kept.packets);

    // Without a consumer the tiles stay, and what the budget spared is there to take.
    const Reading spared = Read(stream, Mode::Keep, kBudget);
    EXPECT_GT(spared.digest.blocks, 0);
    EXPECT_LT(spared.digest.bytes * 4, kept.digest.bytes);

    // Those released are always the first to have completed.
    J2KReading reading;
    ASSERT_EQ(J2KCodestream_Read(stream, reading), kSuccess);
    reading.codestream->bufferServer.budget = kBudget;
    std::vector<std::pair<J2KResolution*, J2KPoint>> completed;
    std::size_t released = 0;
    reading.consumer = [&](J2KPrecinct& precinct) {
        const auto live = [](const auto& place) { return place.first->Slot(place.second).precinct != nullptr; };
        while (released < completed.size() && !live(completed[released]))
            ++released;
        EXPECT_TRUE(std::ranges::all_of(completed.begin() + std::ptrdiff_t(released), completed.end(), live));
        completed.emplace_back(precinct.resolution, precinct.index);
    };
    ASSERT_EQ(J2KReading_ReadPackets(reading), kSuccess);
    EXPECT_GT(released, completed.size() / 2);
}

} // namespace
} // namespace vorn::j2k
