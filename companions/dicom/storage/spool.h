// Where pixel data waits for the save: a temporary file that only grows, behind a buffer for small additions.
#pragma once

#include "companions/dicom/platform/file.h"
#include "companions/dicom/storage/read_window.h"
#include "companions/dicom/storage/write_buffer.h"

#include <optional>

namespace vorn::dicom {

class Spool {
public:
    struct Extent {
        uint64_t offset;
        uint32_t size;
    };

    Spool();

    // Adds all that is produced, or nothing, and tells where it begins.
    uint64_t Append(const Producer& produce);

    void Read(Extent extent, const Sink& sink);

private:
    void WriteAt(uint64_t offset, ByteView bytes);

    // The buffer's pending bytes are read from memory, so they are safe even when the disk never takes them. The file
    // is made when it is first needed.
    std::optional<File> m_file;
    WriteBuffer m_buffer;
    ReadWindow m_window;
};

} // namespace vorn::dicom
