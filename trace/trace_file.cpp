/*
 * Appends bytes to a trace file that is opened and closed again for each call. Other processes may
 * read the file meanwhile, but a second writer is refused and retries for about a second. When
 * access is denied, the file moves into a folder that bears the path of the file itself, and later
 * calls go straight there.
 */
#include "trace/trace_file.h"

#include "trace/system/retry.h"

#include <string_view>

namespace vorn {

namespace {

constexpr DWORD kSharingTimeoutMs = 1000;
constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

void Write(HANDLE file, std::span<const std::uint8_t> bytes)
{
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

} // namespace

TraceFile::TraceFile(const wchar_t* path)
{
    const std::wstring_view whole(m_path.data(), std::wstring_view(path).copy(m_path.data(), m_path.size() - 1));
    const std::wstring_view name = whole.substr(whole.find_last_of(L"\\/:") + 1);
    // For C:\a.log the second path is C:\a.log\a.log. It is built only if it fits with its
    // terminator.
    if (whole.size() + 1 + name.size() < m_pathInFolder.size()) {
        whole.copy(m_pathInFolder.data(), whole.size());
        m_pathInFolder[whole.size()] = L'\\';
        name.copy(&m_pathInFolder[whole.size() + 1], name.size());
    }
}

void TraceFile::Append(std::span<const std::uint8_t> bytes)
{
    const UniqueHandle file = Open();
    LARGE_INTEGER size;
    // Moving to the end also yields the size, so an empty file is recognised and gets the byte
    // order mark first.
    if (!file || !SetFilePointerEx(file.Get(), {}, &size, FILE_END))
        return;
    if (size.QuadPart == 0)
        Write(file.Get(), kByteOrderMark);
    Write(file.Get(), bytes);
}

UniqueHandle TraceFile::Open()
{
    UniqueHandle file;
    RetryFor(kSharingTimeoutMs, [&] {
        const bool inFolder = m_inFolder;
        const HANDLE handle = CreateFileW((inFolder ? m_pathInFolder : m_path).data(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        // The error is read before the assignment below, which may close a handle and change it.
        const DWORD error = handle == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        file = UniqueHandle(handle);
        const bool tryAgain = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                              (error == ERROR_ACCESS_DENIED && !inFolder && PrepareFolder());
        return !tryAgain;
    });
    return file;
}

// A user who may not make a file in the root of a drive may still make a folder there, and a file in that.
bool TraceFile::PrepareFolder()
{
    if (m_pathInFolder[0] == 0)
        return false;
    // The result is ignored because the folder may already exist; the attributes decide, and an
    // ordinary file of that name fails.
    CreateDirectoryW(m_path.data(), nullptr);
    const DWORD attributes = GetFileAttributesW(m_path.data());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    m_inFolder = true;
    return true;
}

} // namespace vorn
