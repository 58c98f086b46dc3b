// File operations with the habits of the C library's low-level calls: integer results, -1 for a failure, and open
// flags and permission bits in that library's encoding. Names are UTF-8. The codec offers them to callers that keep
// JPEG data in files; nothing in the codec depends on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::jpeg {

using JpegFileHandle = std::intptr_t;
inline constexpr JpegFileHandle kInvalidFile = -1;

enum JpegOpenFlag : int {
    kOpenRead = 0, // a file that this creates is read-only
    kOpenWrite = 1,
    kOpenReadWrite = 2,
    kOpenAccess = 3,
    kOpenCreate = 0x100,   // replaces a file of that name
    kOpenTruncate = 0x200, // empties an existing file
};

// What other handles may do with the file meanwhile, where the platform knows sharing.
enum JpegPermission : int {
    kPermitWrite = 0x80,
    kPermitRead = 0x100,
};

// A new file for reading and writing, which goes when its last handle is closed.
JpegFileHandle JpegFileCreateTempRW(const char* name);

// Writes a unique name in the system's temporary folder, beginning "VD", and reserves it with an empty file.
// Returns 0, or -1 when the buffer is too small or no file can be made.
int JpegFileTempName(char* buffer, std::size_t size);

JpegFileHandle JpegFileOpen(const char* name, int openFlags, int permission);

// The bytes read or written, or -1.
int JpegFileRead(JpegFileHandle file, void* buffer, unsigned count);
int JpegFileWrite(JpegFileHandle file, const void* buffer, unsigned count);

// Moves to `offset` from the end and returns the new position, or 0 on a failure.
std::int64_t JpegFileSeekEnd(JpegFileHandle file, std::int64_t offset);

int JpegFileClose(JpegFileHandle file);
int JpegFileDelete(const char* name);

// Ends the file at `offset` from its start, which may lie beyond its end; the position moves there.
int JpegFileTruncate(JpegFileHandle file, std::int32_t offset);

} // namespace vorn::jpeg
