// Zeroed memory that is backed by the paging file and reached through one view at a time.
#pragma once

#include "trace/system/owner.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn::jpeg {

// Closes the system's handle of the mapping, which is -1 when there is none.
struct MappingCloser {
    static constexpr std::intptr_t kNone = -1;
    void operator()(std::intptr_t handle) const;
};
using MappingHandle = Owner<std::intptr_t, MappingCloser>;

class PageMapping {
public:
    explicit PageMapping(std::uint64_t size);
    ~PageMapping();
    PageMapping(const PageMapping&) = delete;
    PageMapping& operator=(const PageMapping&) = delete;

    // A view begins at a multiple of this.
    static std::size_t Granularity();

    // Replaces the view. There is none after a failure, or when the mapping could not be made.
    bool MapView(std::uint64_t offset, std::size_t size);
    std::span<std::byte> View() const { return m_view; }

private:
    void Unmap();

    MappingHandle m_handle;
    std::span<std::byte> m_view;
};

} // namespace vorn::jpeg
