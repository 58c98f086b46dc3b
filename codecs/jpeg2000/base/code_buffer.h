// Storage for coded bytes between the block coder and the packets: small chunks that are handed out from large blocks
// and recycled, so that a code-block needs no allocation for its bytes and gives back what it is trimmed of.
#pragma once

#include "codecs/jpeg2000/base/byte_sink.h"

#include <array>
#include <memory>
#include <vector>

namespace vorn::j2k {

struct J2KCodeBuffer {
    static constexpr std::size_t kPayload = 28;

    J2KCodeBuffer* next;
    std::array<std::uint8_t, kPayload> bytes;
};

struct J2KBufServer {
    static constexpr std::size_t kChunksPerBlock = 200;

    std::vector<std::unique_ptr<std::array<J2KCodeBuffer, kChunksPerBlock>>> blocks;
    J2KCodeBuffer* freeList = nullptr;
    std::size_t inUse = 0;
    std::size_t peak = 0;
    // The payload bytes that a reading may keep in chunks for precincts that nobody has taken yet.
    std::size_t budget = SIZE_MAX;
};

J2KCodeBuffer* J2KBufServer_GetChunk(J2KBufServer& server);
void J2KBufServer_ReturnChunk(J2KBufServer& server, J2KCodeBuffer* chunk);

inline bool J2KBufServer_OverBudget(const J2KBufServer& server)
{
    return server.inUse > server.budget / J2KCodeBuffer::kPayload;
}

// A string of bytes in the chunks of a server, which has to outlive it.
class J2KChunkChain {
public:
    explicit J2KChunkChain(J2KBufServer& server) : m_server(&server) {}
    J2KChunkChain(J2KChunkChain&& other) noexcept;
    J2KChunkChain& operator=(J2KChunkChain&&) = delete;
    ~J2KChunkChain() { Truncate(0); }

    std::size_t Size() const { return m_size; }
    void Append(ByteSpan bytes);
    void Truncate(std::size_t size);
    void CopyTo(J2KByteSink& sink, std::size_t offset, std::size_t count) const;

private:
    J2KBufServer* m_server;
    J2KCodeBuffer* m_first = nullptr;
    J2KCodeBuffer* m_last = nullptr;
    std::size_t m_size = 0;
};

// The byte at `at`, which has to lie in the chain.
std::uint8_t J2KChunkChain_GetByte(const J2KChunkChain& chain, std::size_t at);

} // namespace vorn::j2k
