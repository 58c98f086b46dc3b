/*
 * Keeps coded bytes in linked chunks of 28 bytes, taken from a server's free list that grows by a
 * block of 200 when it runs dry. A chain has no fill level per chunk: its size alone tells where
 * the last one ends, so the chunks before it are full. Truncating or destroying a chain puts
 * chunks back on the list, while the blocks stay with the server.
 */
#include "codecs/jpeg2000/base/code_buffer.h"

#include <utility>

namespace vorn::j2k {
namespace {

constexpr std::size_t kPayload = J2KCodeBuffer::kPayload;

void AddBlock(J2KBufServer& server)
{
    using Block = std::array<J2KCodeBuffer, J2KBufServer::kChunksPerBlock>;
    Block& block = *server.blocks.emplace_back(std::make_unique_for_overwrite<Block>());
    // From the back, so that the chunks are handed out in the order in which they lie.
    for (std::size_t index = block.size(); index-- > 0;)
        block[index].next = std::exchange(server.freeList, &block[index]);
}

} // namespace

J2KCodeBuffer* J2KBufServer_GetChunk(J2KBufServer& server)
{
    if (!server.freeList)
        AddBlock(server);
    J2KCodeBuffer* chunk = server.freeList;
    server.freeList = std::exchange(chunk->next, nullptr);
    server.peak = std::max(server.peak, ++server.inUse);
    return chunk;
}

void J2KBufServer_ReturnChunk(J2KBufServer& server, J2KCodeBuffer* chunk)
{
    chunk->next = std::exchange(server.freeList, chunk);
    --server.inUse;
}

// Leaves the source empty, so its destructor does not return the same chunks again.
J2KChunkChain::J2KChunkChain(J2KChunkChain&& other) noexcept
    : m_server(other.m_server),
      m_first(std::exchange(other.m_first, nullptr)),
      m_last(std::exchange(other.m_last, nullptr)),
      m_size(std::exchange(other.m_size, 0))
{}

void J2KChunkChain::Append(ByteSpan bytes)
{
    while (!bytes.empty()) {
        const std::size_t used = m_size % kPayload;
        // Either the chain is empty or its last chunk is full. After 20 bytes, 60 more go in as 8,
        // 28 and 24.
        if (used == 0) {
            J2KCodeBuffer*& link = m_last ? m_last->next : m_first;
            link = J2KBufServer_GetChunk(*m_server);
            m_last = link;
        }
        const std::size_t count = std::min(bytes.size(), kPayload - used);
        std::copy_n(bytes.data(), count, m_last->bytes.data() + used);
        m_size += count;
        bytes = bytes.subspan(count);
    }
}

// A size beyond the present one changes nothing; a size of 30 keeps two chunks.
void J2KChunkChain::Truncate(std::size_t size)
{
    m_size = std::min(m_size, size);
    m_last = nullptr;
    J2KCodeBuffer** link = &m_first;
    for (std::size_t kept = 0; kept < m_size; kept += kPayload) {
        m_last = *link;
        link = &m_last->next;
    }
    // Unlinks the chunk before its return, which overwrites `next`.
    while (*link)
        J2KBufServer_ReturnChunk(*m_server, std::exchange(*link, (*link)->next));
}

// The range has to lie in the chain, or the walk runs off its end.
void J2KChunkChain::CopyTo(J2KByteSink& sink, std::size_t offset, std::size_t count) const
{
    for (const J2KCodeBuffer* chunk = m_first; count > 0; chunk = chunk->next) {
        const std::size_t skipped = std::min(offset, kPayload);
        const std::size_t taken = std::min(count, kPayload - skipped);
        J2KByteSink_PutBytes(sink, ByteSpan(chunk->bytes).subspan(skipped, taken));
        offset -= skipped;
        count -= taken;
    }
}

std::uint8_t J2KChunkChain_GetByte(const J2KChunkChain& chain, std::size_t at)
{
    std::uint8_t byte = 0;
    J2KByteSink sink{{&byte, 1}};
    chain.CopyTo(sink, at, 1);
    return byte;
}

} // namespace vorn::j2k
