// Lets a parser of contiguous bytes read a stream that arrives in chunks of any size.
#pragma once

#include "dicomwriter/streams/parsers/bytes.h"

#include <vector>

namespace vorn {

// Chunks are parsed where they lie; only the few bytes around a seam are copied.
class ChunkJoiner {
public:
    // `longestStep` is the most that a step has to see at once. It bounds the memory.
    explicit ChunkJoiner(std::size_t longestStep) : m_longestStep(longestStep) {}

    // Calls `step` with the unread bytes, never none, for as long as it takes some. It answers how many it took, or 0
    // to see the same bytes again with more behind them.
    template <class Step>
    void Feed(ByteSpan chunk, Step step)
    {
        while (!m_seam.empty() && !chunk.empty()) {
            const std::size_t kept = m_seam.size();
            const ByteSpan borrowed = Head(chunk, m_longestStep);
            m_seam.insert(m_seam.end(), borrowed.begin(), borrowed.end());
            const std::size_t taken = Drain(m_seam, step);
            if (taken >= kept) {
                chunk = chunk.subspan(taken - kept);
                m_seam.clear();
            } else {
                chunk = chunk.subspan(borrowed.size());
                m_seam.erase(m_seam.begin(), m_seam.begin() + taken);
            }
        }
        const ByteSpan rest = chunk.subspan(Drain(chunk, step));
        m_seam.insert(m_seam.end(), rest.begin(), rest.end());
    }

private:
    template <class Step>
    static std::size_t Drain(ByteSpan bytes, Step& step)
    {
        std::size_t taken = 0;
        while (taken < bytes.size()) {
            const std::size_t count = step(bytes.subspan(taken));
            if (count == 0)
                break;
            taken += count;
        }
        return taken;
    }

    std::size_t m_longestStep;
    std::vector<std::uint8_t> m_seam;
};

} // namespace vorn
