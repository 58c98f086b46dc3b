// Where pixel data waits for the save: a temporary file that only grows, behind a buffer for small additions. Its first
// bytes are left free, so that a large recording can become its file in place: the save writes the rest of the file
// around the pixel data instead of copying it.
#pragma once

#include "companions/dicom/platform/file.h"
#include "companions/dicom/storage/background_flush.h"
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

    // Room for all of a file that comes before its pixel data: the meta group, the other elements and the offset
    // table. A whole number of pieces, so that the pixel data starts aligned.
    static constexpr uint64_t kHeadRoom = kPieceSize;

    Spool();

    // Bytes around a value that are not part of it: a fragment's item header and the padding of an odd length, so
    // that the spool holds the fragments as a file does.
    struct Framing {
        Bytes lead;
        Bytes trail;
    };

    // Adds all that is produced, framed, or nothing, and tells where the produced bytes begin.
    uint64_t Append(const Producer& produce, const Framing& framing = {});

    void Read(Extent extent, const Sink& sink);

    // The end of all that was appended; no extent begins before kHeadRoom.
    uint64_t Size() const { return m_buffer.Size(); }

    // Whether the spool is a file, which may still take a head and a tail.
    bool CanBecomeFile() const { return m_file && !m_sealed; }

    // Puts `head`, of kHeadRoom bytes, in front and `tail` at the end, makes the whole durable and gives it the name
    // `target`. Fails without a change to what was appended. Afterwards the spool only serves reads, since the file
    // is no longer its own.
    void BecomeFile(ByteView head, ByteView tail, const Path& target);

    // A spool that holds the only copy of a recording outlives the data set and the process: after a save failed,
    // until one succeeds.
    void Keep(bool kept);
    std::optional<Path> KeptFile() const { return m_kept ? std::optional(m_file->Name()) : std::nullopt; }

private:
    void WriteAt(uint64_t offset, ByteView bytes);

    // Large frames are put on the disk after every so many bytes of them. Small ones are left to the save: they come
    // many to a second, and a flush holds up the next ones where the system serialises it with their other calls.
    static constexpr uint64_t kFlushEvery = 16 << 20;

    // The buffer's pending bytes are read from memory, so they are safe even when the disk never takes them. The file
    // is made when it is first needed.
    std::optional<File> m_file;
    std::optional<BackgroundFlush> m_flush;
    uint64_t m_unflushed = 0;
    WriteBuffer m_buffer;
    ReadWindow m_window;
    bool m_sealed = false;
    bool m_kept = false;
};

} // namespace vorn::dicom
