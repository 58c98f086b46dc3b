// A file that is written beside its target and takes the target's place only when it is whole and on the disk.
#pragma once

#include "companions/dicom/platform/file.h"
#include "companions/dicom/storage/write_buffer.h"

#include <optional>

namespace vorn::dicom {

class ReplacementFile {
public:
    explicit ReplacementFile(const Path& target);

    // Without a successful Commit, the new file is removed and the target stays as it was.
    ~ReplacementFile();

    void Write(ByteView bytes) { m_buffer.Add(bytes); }
    void Commit();

private:
    Path m_target;
    Path m_path;
    std::optional<File> m_file;
    WriteBuffer m_buffer;
};

} // namespace vorn::dicom
