/*
 * Keeps the bytes of a value either in one memory buffer or as a list of extents in a shared
 * spool, and inserts and reads them in order. Insert checks the limits and picks the storage.
 */
#include "companions/dicom/model/value.h"

#include "companions/dicom/error.h"

namespace vorn::dicom {
namespace {

Bytes Collect(size_t size, const Producer& produce)
{
    Bytes bytes;
    bytes.reserve(size);
    produce([&bytes](ByteView piece) { bytes.insert(bytes.end(), piece.begin(), piece.end()); });
    return bytes;
}

} // namespace

void Value::Insert(uint64_t offset, uint64_t size, const Producer& produce, const Spool::Framing& framing)
{
    Require(offset <= m_size);
    // Written as a subtraction so that a huge size can't overflow the sum.
    Require(size <= kMaxSize - m_size, V_DICOM_ERROR_TOO_LONG);
    // Extents are therefore never empty, and the producer isn't called.
    if (size == 0)
        return;
    if (m_spool)
        InsertInSpool(offset, size, produce, framing);
    else
        InsertInMemory(offset, size, produce);
    // Counted last: SplitExtentsAt needs the old size, and a failed insertion must not change it.
    m_size += size;
}

void Value::Read(const Sink& sink) const
{
    if (!m_bytes.empty())
        sink(m_bytes);
    for (const Spool::Extent& extent : m_extents)
        m_spool->Read(extent, sink);
}

Bytes Value::ReadAll() const
{
    return Collect(m_size, [this](const Sink& sink) { Read(sink); });
}

void Value::InsertInMemory(uint32_t offset, uint32_t size, const Producer& produce)
{
    Bytes added = Collect(size, produce);
    if (m_bytes.empty())
        m_bytes = std::move(added);
    else
        m_bytes.insert(m_bytes.begin() + offset, added.begin(), added.end());
}

void Value::InsertInSpool(uint32_t offset, uint32_t size, const Producer& produce, const Spool::Framing& framing)
{
    // A split leaves the value reading the same, so it does no harm if the append then fails.
    const size_t index = SplitExtentsAt(offset);
    const uint64_t start = m_spool->Append(produce, framing);

    // A value that only grows at its end stays one extent.
    if (index > 0 && m_extents[index - 1].offset + m_extents[index - 1].size == start)
        m_extents[index - 1].size += size;
    else
        m_extents.insert(m_extents.begin() + index, {start, size});
}

// Makes an extent begin at the offset, and returns its index.
size_t Value::SplitExtentsAt(uint32_t offset)
{
    // Searches from the end, where values usually grow. With extents of 10 and 20 bytes, offset 15
    // stops at index 1 and start 10; the second extent is cut into 5 and 15 bytes, and the result
    // is 2. Offset 30 gives 2 without a cut.
    size_t index = m_extents.size();
    uint32_t start = m_size;
    while (start > offset)
        start -= m_extents[--index].size;
    if (start == offset)
        return index;

    const Spool::Extent whole = m_extents[index];
    const uint32_t headSize = offset - start;
    m_extents.insert(m_extents.begin() + index + 1, {whole.offset + headSize, whole.size - headSize});
    m_extents[index].size = headSize;
    return index + 1;
}

} // namespace vorn::dicom
