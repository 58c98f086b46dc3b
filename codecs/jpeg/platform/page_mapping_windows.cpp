#include "codecs/jpeg/platform/page_mapping.h"

#include <windows.h>

namespace vorn::jpeg {

PageMapping::PageMapping(std::uint64_t size)
    : m_handle(reinterpret_cast<std::intptr_t>(
          CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32), DWORD(size), nullptr)))
{}

PageMapping::~PageMapping()
{
    Unmap();
    if (m_handle != 0)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

std::size_t PageMapping::Granularity()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwAllocationGranularity != 0 ? system.dwAllocationGranularity : 1;
}

bool PageMapping::MapView(std::uint64_t offset, std::size_t size)
{
    Unmap();
    void* view =
        MapViewOfFile(reinterpret_cast<HANDLE>(m_handle), FILE_MAP_WRITE, DWORD(offset >> 32), DWORD(offset), size);
    if (!view)
        return false;
    m_view = {static_cast<std::byte*>(view), size};
    return true;
}

void PageMapping::Unmap()
{
    if (!m_view.empty())
        UnmapViewOfFile(m_view.data());
    m_view = {};
}

} // namespace vorn::jpeg
