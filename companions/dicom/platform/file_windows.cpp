#include "companions/dicom/error.h"
#include "companions/dicom/platform/file.h"

#include <windows.h>

#include <aclapi.h>

#include <algorithm>

namespace vorn::dicom {
namespace {

// Network shares refuse single transfers that are much larger.
constexpr size_t kLargestTransfer = 16 << 20;

HANDLE Open(const Path& path, File::Mode mode)
{
    if (mode == File::Mode::Read) {
        return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    }
    // A temporary file may be moved while it is open, so it is shared for deletion, which no one else can ask for
    // without knowing its random name.
    const bool temporary = mode == File::Mode::Temporary;
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | (temporary ? DELETE : 0),
                       temporary ? FILE_SHARE_DELETE : 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The system deletes the file when the last handle goes, also when the process ends without closing it.
bool DeleteOnClose(HANDLE file, bool deleted)
{
    FILE_DISPOSITION_INFO disposition{.DeleteFile = deleted};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// A file moved within a volume keeps the access rights it was made with, and the temporary folder's are private to
// its user. The recording takes those of the folder it now lies in, as a file written there would: an empty,
// unprotected list leaves only what the folder passes on. A refusal leaves the file readable by its user, so the
// move stands.
void InheritFolderAccess(const Path& path)
{
    ACL empty;
    if (InitializeAcl(&empty, sizeof empty, ACL_REVISION))
        SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &empty, nullptr);
}

HANDLE AsHandle(const FileHandle& handle)
{
    return reinterpret_cast<HANDLE>(handle.Get());
}

// Repeats ReadFile or WriteFile until all bytes have passed.
template <class Transfer, class Byte>
bool TransferAll(Transfer transfer, HANDLE file, uint64_t offset, std::span<Byte> bytes)
{
    while (!bytes.empty()) {
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(offset);
        position.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
        DWORD count = 0;
        if (!transfer(file, bytes.data(), wanted, &count, &position) || count == 0)
            return false;
        offset += count;
        bytes = bytes.subspan(count);
    }
    return true;
}

} // namespace

void FileCloser::operator()(intptr_t handle) const
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

File::File(const Path& path, Mode mode)
    : m_path(path), m_temporary(mode == Mode::Temporary), m_handle(reinterpret_cast<intptr_t>(Open(path, mode)))
{
    Require(bool(m_handle), V_DICOM_ERROR_OPEN);
    if (m_temporary && !DeleteOnClose(AsHandle(m_handle), true)) {
        m_handle.Reset();
        DeleteFileW(path.c_str());
        Require(false, V_DICOM_ERROR_OPEN);
    }
}

File::~File() = default;

uint64_t File::Size() const
{
    LARGE_INTEGER size;
    Require(GetFileSizeEx(AsHandle(m_handle), &size), V_DICOM_ERROR_READ);
    return size.QuadPart;
}

void File::ReadAt(uint64_t offset, std::span<uint8_t> bytes) const
{
    Require(TransferAll(ReadFile, AsHandle(m_handle), offset, bytes), V_DICOM_ERROR_READ);
}

void File::WriteAt(uint64_t offset, ByteView bytes)
{
    Require(TransferAll(WriteFile, AsHandle(m_handle), offset, bytes), V_DICOM_ERROR_WRITE);
}

void File::Shrink(uint64_t size) noexcept
{
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(AsHandle(m_handle), end, nullptr, FILE_BEGIN))
        SetEndOfFile(AsHandle(m_handle));
}

void File::Flush()
{
    Require(FlushFileBuffers(AsHandle(m_handle)), V_DICOM_ERROR_WRITE);
}

void File::MoveTo(const Path& target)
{
    Require(m_temporary && DeleteOnClose(AsHandle(m_handle), false), V_DICOM_ERROR_REPLACE);
    try {
        MoveOver(m_path, target);
    } catch (...) {
        DeleteOnClose(AsHandle(m_handle), !m_kept);
        throw;
    }
    InheritFolderAccess(target);
    m_path = target;
    m_temporary = false;
}

bool File::Keep(bool kept) noexcept
{
    m_kept = kept;
    return m_temporary && DeleteOnClose(AsHandle(m_handle), !kept);
}

void MoveOver(const Path& from, const Path& to)
{
    Require(MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
            V_DICOM_ERROR_REPLACE);
}

} // namespace vorn::dicom
