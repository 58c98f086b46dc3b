// The trace file: UTF-8 behind one byte-order mark, opened anew for each write so that it can be read meanwhile.
#pragma once

#include "trace/system/handles.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace vorn {

class TraceFile {
public:
    explicit TraceFile(const wchar_t* path);

    // Writers exclude each other through the file's share mode. Bytes that cannot be written are dropped.
    void Append(std::span<const std::uint8_t> bytes);

private:
    using Path = std::array<wchar_t, MAX_PATH>;

    UniqueHandle Open();
    bool PrepareFolder();

    Path m_path{};
    Path m_pathInFolder{}; // "c:\x.txt\x.txt" for "c:\x.txt"; empty when that is too long
    std::atomic<bool> m_inFolder = false;
};

} // namespace vorn
