// Traces of raw bytes.
#pragma once

namespace vorn {

// The title on a line of its own, then lines of 16 bytes in hexadecimal and as characters.
void TraceHexDump(const char* title, const void* bytes, int count);

// One such line, of at most 16 bytes. Does not test TRACEF_ON.
void TraceHexDumpLines(const void* bytes, int count);

// Continues the current line with the bytes in hexadecimal.
void TraceHexBytes(const void* bytes, int count);

// The name and size of a buffer, and a dump of its first and last 16 bytes.
void TraceBuffer(const char* name, const void* bytes, int size);

} // namespace vorn
