/*
 * Implements the codec's file calls on Windows handles, which travel as integers inside
 * JpegFileHandle. Names arrive as UTF-8 and are widened before each system call. JpegFileTempName
 * leaves an empty file on the disk to hold its name; JpegFileCreateTempRW replaces such a file and
 * has the system delete it on close.
 */
#include "codecs/jpeg/platform/files.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <windows.h>

namespace vorn::jpeg {
namespace {

constexpr unsigned kLargestCount = INT_MAX;
constexpr wchar_t kTempPrefix[] = L"VD";

HANDLE Native(JpegFileHandle file)
{
    return reinterpret_cast<HANDLE>(file);
}

JpegFileHandle Handle(HANDLE file)
{
    return reinterpret_cast<JpegFileHandle>(file);
}

std::wstring Wide(const char* name)
{
    // Given -1 as the length, the call counts the terminating null too: "a.jpg" measures 6, and
    // the string is made 5 long. If measuring fails, the result is an empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    // The second call writes `length` characters, one more than the string's size; the last is the
    // null, which lands on the string's own terminator.
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, 0, name, -1, wide.data(), length);
    return wide;
}

DWORD Access(int openFlags)
{
    switch (openFlags & kOpenAccess) {
    case kOpenRead:
        return GENERIC_READ;
    case kOpenWrite:
        return GENERIC_WRITE;
    default:
        return GENERIC_READ | GENERIC_WRITE;
    }
}

// Write permission counts only together with read permission; alone it shares nothing.
DWORD Sharing(int permission)
{
    if (!(permission & kPermitRead))
        return 0;
    return (permission & kPermitWrite) ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
}

DWORD Disposition(int openFlags)
{
    // Create wins when both flags are given. Without it the file must already exist, for
    // truncating as well as for plain opening.
    if (openFlags & kOpenCreate)
        return CREATE_ALWAYS;
    return (openFlags & kOpenTruncate) ? TRUNCATE_EXISTING : OPEN_EXISTING;
}

} // namespace

JpegFileHandle JpegFileCreateTempRW(const char* name)
{
    if (!name)
        return kInvalidFile;
    return Handle(CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

int JpegFileTempName(char* buffer, std::size_t size)
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempFileNameW comes last because it creates the file: with a zero number it looks for a
    // free name and claims it, so an earlier failed test leaves nothing on the disk. A length
    // above MAX_PATH is the size GetTempPathW would have needed, not a filled folder.
    if (!buffer || length == 0 || length > MAX_PATH || GetTempFileNameW(folder, kTempPrefix, 0, name) == 0)
        return -1;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    // The byte count includes the null, so a count equal to the size still fits. The file exists
    // by now and has to be deleted when its name cannot be handed out.
    if (bytes <= 0 || static_cast<std::size_t>(bytes) > size) {
        DeleteFileW(name);
        return -1;
    }
    WideCharToMultiByte(CP_UTF8, 0, name, -1, buffer, bytes, nullptr, nullptr);
    return 0;
}

JpegFileHandle JpegFileOpen(const char* name, int openFlags, int permission)
{
    if (!name)
        return kInvalidFile;
    // The attribute is given to a file that this call creates; opening an existing file leaves its
    // attributes alone.
    const DWORD attributes = (openFlags & kOpenAccess) == kOpenRead ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
    return Handle(CreateFileW(Wide(name).c_str(), Access(openFlags), Sharing(permission), nullptr,
                              Disposition(openFlags), attributes, nullptr));
}

int JpegFileRead(JpegFileHandle file, void* buffer, unsigned count)
{
    DWORD done = 0;
    if (!buffer || !ReadFile(Native(file), buffer, std::min(count, kLargestCount), &done, nullptr))
        return -1;
    // At the end of the file ReadFile succeeds with nothing read, so the caller gets 0 there and
    // not -1.
    return static_cast<int>(done);
}

int JpegFileWrite(JpegFileHandle file, const void* buffer, unsigned count)
{
    DWORD done = 0;
    if (!buffer || !WriteFile(Native(file), buffer, std::min(count, kLargestCount), &done, nullptr))
        return -1;
    return static_cast<int>(done);
}

std::int64_t JpegFileSeekEnd(JpegFileHandle file, std::int64_t offset)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    return SetFilePointerEx(Native(file), distance, &position, FILE_END) ? position.QuadPart : 0;
}

int JpegFileClose(JpegFileHandle file)
{
    return CloseHandle(Native(file)) ? 0 : -1;
}

int JpegFileDelete(const char* name)
{
    return name && DeleteFileW(Wide(name).c_str()) ? 0 : -1;
}

int JpegFileTruncate(JpegFileHandle file, std::int32_t offset)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    // SetEndOfFile cuts at the current position, so the pointer must have reached the offset
    // first. It stays there afterwards.
    if (offset < 0 || !SetFilePointerEx(Native(file), distance, &position, FILE_BEGIN) || position.QuadPart != offset)
        return -1;
    return SetEndOfFile(Native(file)) ? 0 : -1;
}

} // namespace vorn::jpeg
