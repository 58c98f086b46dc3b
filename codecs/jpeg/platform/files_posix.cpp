/*
 * Implements the codec's file calls on POSIX descriptors, which travel inside JpegFileHandle and
 * are cast back to int for each system call. The openers answer kInvalidFile on failure and the
 * other calls -1, except JpegFileSeekEnd, which answers 0. A name made by JpegFileTempName belongs
 * to an empty file that already exists, and JpegFileCreateTempRW can open that name again, empty
 * it and unlink it.
 */
#include "codecs/jpeg/platform/files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::jpeg {
namespace {

constexpr mode_t kReadOnlyMode = 0444;
constexpr mode_t kNormalMode = 0666;
constexpr mode_t kPrivateMode = 0600;
constexpr unsigned kLargestCount = INT_MAX;

int Access(int openFlags)
{
    switch (openFlags & kOpenAccess) {
    case kOpenRead:
        return O_RDONLY;
    case kOpenWrite:
        return O_WRONLY;
    default:
        return O_RDWR;
    }
}

// Folds every negative result of open into the one value that callers compare with.
JpegFileHandle Handle(int descriptor)
{
    return descriptor >= 0 ? descriptor : kInvalidFile;
}

} // namespace

JpegFileHandle JpegFileCreateTempRW(const char* name)
{
    if (!name)
        return kInvalidFile;
    const int descriptor = open(name, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateMode);
    // Without its name the file lives as long as its handles.
    if (descriptor >= 0 && unlink(name) != 0) {
        close(descriptor);
        return kInvalidFile;
    }
    return Handle(descriptor);
}

int JpegFileTempName(char* buffer, std::size_t size)
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/VDXXXXXX";
    // The size must also hold the terminating null: "/tmp/VDXXXXXX" has 13 characters and needs a
    // buffer of 14.
    if (!buffer || name.size() >= size)
        return -1;
    // mkstemp overwrites the six X's in place and creates the file, which stays behind after the
    // close and so keeps the name taken.
    const int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return -1;
    close(descriptor);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 0;
}

// POSIX knows no sharing modes: other handles may always read and write.
JpegFileHandle JpegFileOpen(const char* name, int openFlags, int /*permission*/)
{
    if (!name)
        return kInvalidFile;
    int flags = Access(openFlags) | O_CLOEXEC;
    if (openFlags & kOpenCreate)
        flags |= O_CREAT | O_TRUNC;
    else if (openFlags & kOpenTruncate)
        flags |= O_TRUNC;
    // The mode matters only when open creates the file. A new read-only file can still be used
    // through this descriptor.
    const mode_t mode = (openFlags & kOpenAccess) == kOpenRead ? kReadOnlyMode : kNormalMode;
    return Handle(open(name, flags, mode));
}

// The count of a call is kept within what its result can tell.
int JpegFileRead(JpegFileHandle file, void* buffer, unsigned count)
{
    return buffer ? static_cast<int>(read(static_cast<int>(file), buffer, std::min(count, kLargestCount))) : -1;
}

int JpegFileWrite(JpegFileHandle file, const void* buffer, unsigned count)
{
    return buffer ? static_cast<int>(write(static_cast<int>(file), buffer, std::min(count, kLargestCount))) : -1;
}

std::int64_t JpegFileSeekEnd(JpegFileHandle file, std::int64_t offset)
{
    const off_t position = lseek(static_cast<int>(file), offset, SEEK_END);
    return position < 0 ? 0 : position;
}

int JpegFileClose(JpegFileHandle file)
{
    return close(static_cast<int>(file)) == 0 ? 0 : -1;
}

int JpegFileDelete(const char* name)
{
    return name && unlink(name) == 0 ? 0 : -1;
}

int JpegFileTruncate(JpegFileHandle file, std::int32_t offset)
{
    const int descriptor = static_cast<int>(file);
    // ftruncate does not move the file position, so the seek comes first and the next write
    // continues at the cut.
    if (offset < 0 || lseek(descriptor, offset, SEEK_SET) != offset)
        return -1;
    return ftruncate(descriptor, offset) == 0 ? 0 : -1;
}

} // namespace vorn::jpeg
