// Reads ahead, so that many small reads in a row cost one read of the file.
#pragma once

#include "companions/dicom/bytes.h"

#include <algorithm>

namespace vorn::dicom {

using ReadFunction = std::function<void(uint64_t offset, std::span<uint8_t> bytes)>;

class ReadWindow {
public:
    explicit ReadWindow(ReadFunction read) : m_read(std::move(read)) {}

    // `size` bytes, at most kPieceSize, of a source that has `end` bytes. They last until the next call.
    ByteView At(uint64_t offset, size_t size, uint64_t end)
    {
        if (offset < m_start || offset + size > m_start + m_filled) {
            const auto wanted = static_cast<size_t>(std::min<uint64_t>(kPieceSize, end - offset));
            m_buffer.resize(std::max(m_buffer.size(), wanted));
            m_filled = 0;
            m_read(offset, {m_buffer.data(), wanted});
            m_start = offset;
            m_filled = wanted;
        }
        return ByteView(m_buffer).subspan(offset - m_start, size);
    }

private:
    ReadFunction m_read;
    Bytes m_buffer;
    uint64_t m_start = 0;
    size_t m_filled = 0;
};

} // namespace vorn::dicom
