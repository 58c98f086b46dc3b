/*
 * Backs the mapping with an anonymous memory file, whose bytes read as zero once ftruncate has
 * given it its size. A failed resize drops the handle, and MapView then fails.
 */
#include "codecs/jpeg/platform/page_mapping.h"

#include <sys/mman.h>
#include <unistd.h>

namespace vorn::jpeg {

void MappingCloser::operator()(std::intptr_t handle) const
{
    close(static_cast<int>(handle));
}

PageMapping::PageMapping(std::uint64_t size) : m_handle(memfd_create("jpeg", MFD_CLOEXEC))
{
    if (m_handle && ftruncate(m_handle.Get(), static_cast<off_t>(size)) != 0)
        m_handle.Reset();
}

PageMapping::~PageMapping()
{
    Unmap();
}

std::size_t PageMapping::Granularity()
{
    return sysconf(_SC_PAGESIZE);
}

bool PageMapping::MapView(std::uint64_t offset, std::size_t size)
{
    Unmap();
    // The mapping is shared so that what is written through one view is still there when its range
    // is mapped again.
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_handle.Get(), static_cast<off_t>(offset));
    if (view == MAP_FAILED)
        return false;
    m_view = {static_cast<std::byte*>(view), size};
    return true;
}

void PageMapping::Unmap()
{
    if (!m_view.empty())
        munmap(m_view.data(), m_view.size());
    m_view = {};
}

} // namespace vorn::jpeg
