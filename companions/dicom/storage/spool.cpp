#include "companions/dicom/storage/spool.h"

namespace vorn::dicom {

Spool::Spool()
    : m_buffer([this](uint64_t offset, ByteView bytes) { WriteAt(offset, bytes); }),
      m_window([this](uint64_t offset, std::span<uint8_t> bytes) { m_file->ReadAt(offset, bytes); })
{}

uint64_t Spool::Append(const Producer& produce)
{
    const uint64_t start = m_buffer.Size();
    try {
        produce([this](ByteView piece) { m_buffer.Add(piece); });
    } catch (...) {
        m_buffer.CutBackTo(start);
        if (m_file)
            m_file->Shrink(m_buffer.Written());
        throw;
    }
    return start;
}

void Spool::Read(Extent extent, const Sink& sink)
{
    const uint64_t fileSize = m_buffer.Written();
    const uint64_t end = extent.offset + extent.size;
    const uint64_t endInFile = std::min(end, fileSize);
    uint64_t offset = extent.offset;
    while (offset < endInFile) {
        const auto size = static_cast<size_t>(std::min<uint64_t>(kPieceSize, endInFile - offset));
        sink(m_window.At(offset, size, fileSize));
        offset += size;
    }
    if (offset < end)
        sink(m_buffer.Pending().subspan(offset - fileSize, end - offset));
}

void Spool::WriteAt(uint64_t offset, ByteView bytes)
{
    if (!m_file)
        m_file.emplace(UniqueNameIn(TemporaryFolder()), File::Mode::Temporary);
    m_file->WriteAt(offset, bytes);
}

} // namespace vorn::dicom
