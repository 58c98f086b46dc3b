/*
 * Formats raw bytes as hexadecimal trace text. TraceBuffer sends the head and the tail of a buffer
 * to TraceHexDump, which cuts its input into pieces for TraceHexDumpLines; TraceHexBytes stands
 * apart and builds a single run of bytes.
 */
#include "common/trace/trace_dump.h"

#include "trace/trace_line.h"

#include <algorithm>
#include <cstdio>

namespace vorn {

namespace {

constexpr int kBytesPerLine = 16;
constexpr int kColumnWidth = 3;

const std::uint8_t* AsBytes(const void* bytes)
{
    return static_cast<const std::uint8_t*>(bytes);
}

} // namespace

void TraceHexDumpLines(const void* bytes, int count)
{
    char columns[kBytesPerLine * kColumnWidth + 1]{};
    char characters[kBytesPerLine + 1]{};
    for (int i = 0; i < std::min(count, kBytesPerLine); ++i) {
        const std::uint8_t byte = AsBytes(bytes)[i];
        // Writes three characters and a terminator, which the next byte overwrites; the one extra
        // place in the array is for the last terminator.
        std::snprintf(columns + i * kColumnWidth, kColumnWidth + 1, "%02X ", byte);
        characters[i] = byte >= '!' && byte <= '~' ? char(byte) : '.';
    }
    char line[kTraceLineSize];
    // The padding to 48 columns keeps the characters aligned when a line has fewer than 16 bytes.
    std::snprintf(line, sizeof line, "\n %-*s %s", kBytesPerLine * kColumnWidth, columns, characters);
    TraceEmitLine(line);
}

void TraceHexDump(const char* title, const void* bytes, int count)
{
    if (!IsTracing())
        return;
    // Callers with nothing to say pass null as well as "".
    if (title && *title)
        TraceFormat(*title == '\n' ? "%s" : "\n%s", title);
    // A count of 40 gives lines at offsets 0, 16 and 32, the last with 8 bytes; zero or less gives
    // none.
    for (int left = count; left > 0; left -= kBytesPerLine)
        TraceHexDumpLines(AsBytes(bytes) + (count - left), left);
}

void TraceHexBytes(const void* bytes, int count)
{
    if (!IsTracing())
        return;
    // Bytes past this limit are dropped without a sign.
    constexpr int kMostBytes = (kTraceLineSize - 1) / kColumnWidth;
    char text[kTraceLineSize] = "";
    for (int i = 0; i < std::min(count, kMostBytes); ++i)
        std::snprintf(text + i * kColumnWidth, kColumnWidth + 1, " %02x", AsBytes(bytes)[i]);
    TraceFormat("%s", text);
}

void TraceBuffer(const char* name, const void* bytes, int size)
{
    if (!IsTracing())
        return;
    char title[1024];
    std::snprintf(title, sizeof title, "\n%s (%d):", name, size);
    TraceHexDump(title, bytes, std::min(size, kBytesPerLine));
    if (size > kBytesPerLine) {
        // No byte is shown twice: a size of 20 gives a tail of 4 bytes from offset 16, a size of
        // 40 gives 16 bytes from offset 24.
        const int tail = std::min(size - kBytesPerLine, kBytesPerLine);
        TraceHexDump("", AsBytes(bytes) + size - tail, tail);
    }
}

} // namespace vorn
