// Gathers small additions to a file into large writes. Large additions pass straight through.
#pragma once

#include "companions/dicom/bytes.h"

#include <algorithm>

namespace vorn::dicom {

class WriteBuffer {
public:
    using WriteFunction = std::function<void(uint64_t offset, ByteView bytes)>;

    // The file's first `start` bytes are not the buffer's to write.
    explicit WriteBuffer(WriteFunction write, uint64_t start = 0) : m_write(std::move(write)), m_written(start) {}

    // All that was added is the file's bytes up to Written() and then Pending(), also after a write has failed.
    uint64_t Written() const { return m_written; }
    ByteView Pending() const { return m_pending; }
    uint64_t Size() const { return m_written + m_pending.size(); }

    void Add(ByteView piece)
    {
        if (m_pending.size() + piece.size() >= kPieceSize)
            Drain();
        if (piece.size() >= kPieceSize)
            WriteOut(piece);
        else
            m_pending.insert(m_pending.end(), piece.begin(), piece.end());
    }

    void Drain()
    {
        WriteOut(m_pending);
        m_pending.clear();
    }

    void CutBackTo(uint64_t size)
    {
        m_written = std::min(m_written, size);
        m_pending.resize(size - m_written);
    }

private:
    void WriteOut(ByteView bytes)
    {
        m_write(m_written, bytes);
        m_written += bytes.size();
    }

    WriteFunction m_write;
    uint64_t m_written;
    Bytes m_pending;
};

} // namespace vorn::dicom
