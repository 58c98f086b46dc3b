/*
 * Keeps appended bytes as one run of offsets, the older part in a temporary file and the newest in
 * the buffer's memory. The buffer calls WriteAt when it spills, and the first such call creates
 * the file. Read joins both parts again, and BecomeFile turns the file into the finished one,
 * after which Append throws.
 */
#include "companions/dicom/storage/spool.h"

#include "companions/dicom/error.h"

namespace vorn::dicom {

Spool::Spool()
    : m_buffer([this](uint64_t offset, ByteView bytes) { WriteAt(offset, bytes); }, kHeadRoom),
      m_window([this](uint64_t offset, std::span<uint8_t> bytes) { m_file->ReadAt(offset, bytes); })
{}

uint64_t Spool::Append(const Producer& produce, const Framing& framing)
{
    Require(!m_sealed, V_DICOM_ERROR_WRITE);
    const uint64_t start = m_buffer.Size();
    try {
        m_buffer.Add(framing.lead);
        produce([this](ByteView piece) { m_buffer.Add(piece); });
        m_buffer.Add(framing.trail);
    } catch (...) {
        // Part of the addition may have reached the file already, so both the buffer and the file
        // go back to where it began.
        m_buffer.CutBackTo(start);
        if (m_file)
            m_file->Shrink(m_buffer.Written());
        throw;
    }
    return start + framing.lead.size();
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
    // What lies past the file's end is still pending. An extent of 300 bytes that starts 100
    // before that end gets 100 from the file and 200 from here.
    if (offset < end)
        sink(m_buffer.Pending().subspan(offset - fileSize, end - offset));
}

void Spool::BecomeFile(ByteView head, ByteView tail, const Path& target)
{
    Require(CanBecomeFile() && head.size() == kHeadRoom);
    // Without framing, Append returns where the tail begins, which is the size to cut back to on
    // failure.
    const uint64_t end = Append([tail](const Sink& sink) { sink(tail); });
    try {
        m_buffer.Drain();
        m_file->WriteAt(0, head);
        m_file->Flush();
        m_file->MoveTo(target);
    } catch (...) {
        m_buffer.CutBackTo(end);
        m_file->Shrink(m_buffer.Written());
        throw;
    }
    m_sealed = true;
}

void Spool::Keep(bool kept)
{
    m_kept = kept && m_file && m_file->Keep(true);
    if (!kept && m_file)
        m_file->Keep(false);
}

void Spool::WriteAt(uint64_t offset, ByteView bytes)
{
    if (!m_file)
        m_file.emplace(UniqueNameIn(TemporaryFolder()), File::Mode::Temporary);
    // Tested apart from the file: if the thread could not be started after the file was made, the
    // next write tries again.
    if (!m_flush)
        m_flush.emplace(*m_file);
    m_file->WriteAt(offset, bytes);
    // Only a large piece passes the buffer; what it gathers from small ones is never this large.
    if (bytes.size() >= kPieceSize && (m_unflushed += bytes.size()) >= kFlushEvery) {
        m_unflushed = 0;
        m_flush->Request();
    }
}

} // namespace vorn::dicom
