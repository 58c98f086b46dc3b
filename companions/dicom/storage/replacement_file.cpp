/*
 * Writes to a uniquely named file in the target's folder and moves it over the target on Commit.
 */
#include "companions/dicom/storage/replacement_file.h"

namespace vorn::dicom {

ReplacementFile::ReplacementFile(const Path& target)
    : m_target(target),
      m_path(UniqueNameIn(target.parent_path())),
      m_file(std::in_place, m_path, File::Mode::Create),
      m_buffer([this](uint64_t offset, ByteView bytes) { m_file->WriteAt(offset, bytes); })
{}

ReplacementFile::~ReplacementFile()
{
    m_file.reset();
    std::error_code alreadyMoved;
    // The overload with an error code does not throw when there is nothing left to remove.
    std::filesystem::remove(m_path, alreadyMoved);
}

void ReplacementFile::Commit()
{
    m_buffer.Drain();
    m_file->Flush();
    m_file.reset();
    MoveOver(m_path, m_target);
}

} // namespace vorn::dicom
