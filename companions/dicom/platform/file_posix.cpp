/*
 * Implements File with POSIX calls. Reads and writes carry their own offset, so they share no file
 * position. A temporary file is deleted by name when its object goes, so m_path and m_temporary
 * must follow each move.
 */
#include "companions/dicom/error.h"
#include "companions/dicom/platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::dicom {
namespace {

int Open(const Path& path, File::Mode mode)
{
    if (mode == File::Mode::Read)
        return open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // O_EXCL refuses a name that is taken. Only the owner may open a temporary file; the others
    // get the rights the umask leaves.
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode == File::Mode::Temporary ? 0600 : 0666);
}

} // namespace

void FileCloser::operator()(intptr_t handle) const
{
    close(static_cast<int>(handle));
}

File::File(const Path& path, Mode mode) : m_path(path), m_temporary(mode == Mode::Temporary), m_handle(Open(path, mode))
{
    // A throw here skips the destructor, so a file that already had the name is not unlinked.
    Require(bool(m_handle), V_DICOM_ERROR_OPEN);
}

File::~File()
{
    m_handle.Reset();
    if (m_temporary && !m_kept)
        unlink(m_path.c_str());
}

uint64_t File::Size() const
{
    struct stat status {};
    Require(fstat(m_handle.Get(), &status) == 0, V_DICOM_ERROR_READ);
    return status.st_size;
}

void File::ReadAt(uint64_t offset, std::span<uint8_t> bytes) const
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = pread(m_handle.Get(), &bytes[done], bytes.size() - done, offset + done);
        // A transfer may be partial: if 60 of 100 bytes come, the next pass asks for 40 at offset
        // + 60. A count of 0 means the file ended early and is a failure.
        Require(count > 0, V_DICOM_ERROR_READ);
        done += count;
    }
}

void File::WriteAt(uint64_t offset, ByteView bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t count = pwrite(m_handle.Get(), &bytes[done], bytes.size() - done, offset + done);
        Require(count > 0, V_DICOM_ERROR_WRITE);
        done += count;
    }
}

void File::Shrink(uint64_t size) noexcept
{
    [[maybe_unused]] const int result = ftruncate(m_handle.Get(), size);
}

void File::Flush()
{
    Require(fsync(m_handle.Get()) == 0, V_DICOM_ERROR_WRITE);
}

void File::MoveTo(const Path& target)
{
    Require(m_temporary, V_DICOM_ERROR_REPLACE);
    // If this throws, the file is still temporary under its old name. Afterwards the flag must be
    // cleared, or the destructor would delete the target.
    MoveOver(m_path, target);
    m_path = target;
    m_temporary = false;
}

bool File::Keep(bool kept) noexcept
{
    m_kept = kept;
    return m_temporary;
}

void MoveOver(const Path& from, const Path& to)
{
    // Both names must be on the same file system, or rename fails.
    Require(rename(from.c_str(), to.c_str()) == 0, V_DICOM_ERROR_REPLACE);
}

} // namespace vorn::dicom
