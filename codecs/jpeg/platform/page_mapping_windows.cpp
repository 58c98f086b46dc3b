/*
 * Backs the mapping with the paging file and shows one view of it at a time. The old view is
 * released before the new one is made, so spans taken from View end with the next MapView, even a
 * failed one.
 */
#include "codecs/jpeg/platform/page_mapping.h"

#include <windows.h>

namespace vorn::jpeg {

namespace {

// CreateFileMappingW answers null for no mapping.
MappingHandle NewMapping(std::uint64_t size)
{
    // INVALID_HANDLE_VALUE asks for the paging file. The 64-bit size goes in as two halves:
    // 0x180000000 becomes 1 and 0x80000000.
    const HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, DWORD(size >> 32), DWORD(size), nullptr);
    return MappingHandle(mapping ? reinterpret_cast<std::intptr_t>(mapping) : MappingCloser::kNone);
}

} // namespace

void MappingCloser::operator()(std::intptr_t handle) const
{
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

PageMapping::PageMapping(std::uint64_t size) : m_handle(NewMapping(size)) {}

PageMapping::~PageMapping()
{
    Unmap();
}

std::size_t PageMapping::Granularity()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // View offsets must be multiples of the allocation granularity, which is coarser than a page.
    return system.dwAllocationGranularity != 0 ? system.dwAllocationGranularity : 1;
}

bool PageMapping::MapView(std::uint64_t offset, std::size_t size)
{
    Unmap();
    void* view = MapViewOfFile(reinterpret_cast<HANDLE>(m_handle.Get()), FILE_MAP_WRITE, DWORD(offset >> 32),
                               DWORD(offset), size);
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
