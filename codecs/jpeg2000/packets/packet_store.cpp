#include "codecs/jpeg2000/packets/packet_store.h"

#include "codecs/jpeg2000/base/markers.h"

#include <utility>

namespace vorn::j2k {
namespace {

constexpr int kGroupBits = 7;
constexpr std::uint8_t kMore = 0x80;

bool AllowsSums(J2KPacketStore& store, const J2KParams& cod, const J2KParams& poc)
{
    const int layers = J2KParams_GetInt(cod, attr::SGcod_Layers).value_or(1);
    if (store.layers == 0)
        store.layers = layers;
    const int order = J2KParams_GetInt(cod, attr::SGcod_Porder).value_or(kLRCP);
    const bool layersTogether = order != kLRCP && order != kRLCP && !J2KParams_GetInt(poc, attr::LPOC_O);
    return layers == store.layers && (layers == 1 || layersTogether);
}

void PutLength(J2KChunkChain& chain, std::int64_t length)
{
    int groups = 1;
    while (length >> (kGroupBits * groups) != 0)
        ++groups;
    std::uint8_t bytes[10];
    for (int group = 0; group < groups; ++group) {
        const auto bits = static_cast<std::uint8_t>(length >> (kGroupBits * (groups - 1 - group)) & (kMore - 1));
        bytes[group] = bits | (group + 1 < groups ? kMore : 0);
    }
    chain.Append({bytes, std::size_t(groups)});
}

} // namespace

void J2KPacketStore_Init(J2KPacketStore& store, J2KBufServer& server)
{
    J2KPacketStore_Reset(store);
    store.readAt = 0;
    store.count = store.position = store.covered = store.sum = 0;
    store.layers = store.layersLeft = 0;
    store.readingStarted = store.appendedInTilePart = false;
    store.server = &server;
    store.entries.emplace(server);
}

void J2KPacketStore_Reset(J2KPacketStore& store)
{
    store.entries.reset();
    store.server = nullptr;
}

void J2KPacketStore_Append(J2KPacketStore& store, ByteSpan lengths, const J2KParams& cod, const J2KParams& poc)
{
    if (!store.server)
        return;
    if (!AllowsSums(store, cod, poc))
        return J2KPacketStore_Reset(store);
    std::int64_t length = 0;
    for (const std::uint8_t byte : lengths) {
        length = length << kGroupBits | (byte & (kMore - 1));
        if (byte & kMore)
            continue;
        if (store.layersLeft == 0)
            store.layersLeft = store.layers;
        store.sum += std::exchange(length, 0);
        if (--store.layersLeft == 0)
            PutLength(*store.entries, std::exchange(store.sum, 0));
    }
    store.appendedInTilePart = true;
}

void J2KPacketStore_BeginTilePart(J2KPacketStore& store, std::int64_t bytes, std::int64_t position,
                                  const J2KParams& cod, const J2KParams& poc, bool check)
{
    if (store.server && (!check || AllowsSums(store, cod, poc))) {
        store.covered = bytes;
        store.position = position;
        store.appendedInTilePart = false;
        return;
    }
    J2KPacketStore_Reset(store);
    Require(!store.readingStarted, kBadStructure);
}

std::int64_t J2KPacketStore_Next(J2KPacketStore& store)
{
    if (!store.server)
        return 0;
    if (store.covered <= 0)
        return -1;
    store.readingStarted = true;
    std::int64_t length = 0;
    for (std::uint8_t byte = kMore; byte & kMore;) {
        Require(store.readAt < store.entries->Size(), kBadStructure);
        byte = J2KChunkChain_GetByte(*store.entries, store.readAt++);
        length = length << kGroupBits | (byte & (kMore - 1));
    }
    ++store.count;
    store.covered -= length;
    return std::exchange(store.position, store.position + length);
}

} // namespace vorn::j2k
