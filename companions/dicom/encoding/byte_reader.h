// The bounded reader through which every byte of a file passes. Nothing is read, and so nothing is allocated, that the
// file and the enclosing item do not have.
#pragma once

#include "companions/dicom/storage/read_window.h"

namespace vorn::dicom {

class ByteReader {
public:
    // Narrows the reader to the next `size` bytes for as long as it lives.
    class Section {
    public:
        Section(ByteReader& reader, uint64_t size);
        ~Section() { m_reader.m_end = m_outerEnd; }
        Section(const Section&) = delete;
        Section& operator=(const Section&) = delete;

    private:
        ByteReader& m_reader;
        uint64_t m_outerEnd;
    };

    ByteReader(uint64_t size, ReadFunction read) : m_window(std::move(read)), m_size(size), m_end(size) {}

    uint64_t Remaining() const { return m_end - m_position; }
    void Expect(uint64_t size) const;

    // At most kPieceSize bytes, which last until the next call.
    ByteView Peek(size_t size);
    ByteView Take(size_t size);

private:
    ReadWindow m_window;
    uint64_t m_size;
    uint64_t m_end;
    uint64_t m_position = 0;
};

} // namespace vorn::dicom
