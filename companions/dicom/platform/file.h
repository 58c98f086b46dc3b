// An open file, read and written by position. Failures are thrown.
#pragma once

#include "companions/dicom/bytes.h"
#include "trace/system/owner.h"

#include <filesystem>
#include <string>

namespace vorn::dicom {

using Path = std::filesystem::path;

// Closes the system's handle of an open file. Both systems answer -1 for a file that did not open.
struct FileCloser {
    static constexpr intptr_t kNone = -1;
    void operator()(intptr_t handle) const;
};
using FileHandle = Owner<intptr_t, FileCloser>;

class File {
public:
    enum class Mode {
        Read,
        Create,   // fails when the name is taken
        Temporary // as Create, but the file goes away with this object, unless it is kept or moved
    };

    File(const Path& path, Mode mode);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    uint64_t Size() const;
    void ReadAt(uint64_t offset, std::span<uint8_t> bytes) const;
    void WriteAt(uint64_t offset, ByteView bytes);

    // Gives the space beyond `size` back to the disk, if it can.
    void Shrink(uint64_t size) noexcept;

    // Returns when the contents are on the disk.
    void Flush();

    // Gives a temporary file the name `target`, in place of any file that has it, and keeps it. It stays open.
    void MoveTo(const Path& target);

    // Whether a temporary file outlives this object, and the process. False when that cannot be had.
    bool Keep(bool kept) noexcept;

    const Path& Name() const { return m_path; }

private:
    Path m_path;
    bool m_temporary;
    bool m_kept = false; // what Keep asked for
    FileHandle m_handle;
};

// Renames a file in one step, in place of any file that has the new name.
void MoveOver(const Path& from, const Path& to);

Path TemporaryFolder();

// A short name in the folder that no other file will have.
Path UniqueNameIn(const Path& folder);

} // namespace vorn::dicom
