/*
 * Checks each request against the current end, which nested sections narrow, before bytes are
 * fetched through the window.
 */
#include "companions/dicom/encoding/byte_reader.h"

#include "companions/dicom/error.h"

namespace vorn::dicom {

ByteReader::Section::Section(ByteReader& reader, uint64_t size) : m_reader(reader), m_outerEnd(reader.m_end)
{
    // Checked against the enclosing end first, so a section can never reach beyond the one around
    // it.
    reader.Expect(size);
    reader.m_end = reader.m_position + size;
}

void ByteReader::Expect(uint64_t size) const
{
    // With 10 bytes left, a request for 20 is malformed inside an item that ends before the file
    // does, but truncated where the file itself ends.
    Require(size <= Remaining(), m_end == m_size ? V_DICOM_ERROR_TRUNCATED : V_DICOM_ERROR_MALFORMED);
}

ByteView ByteReader::Peek(size_t size)
{
    Expect(size);
    return m_window.At(m_position, size, m_size);
}

ByteView ByteReader::Take(size_t size)
{
    const ByteView bytes = Peek(size);
    m_position += size;
    return bytes;
}

} // namespace vorn::dicom
