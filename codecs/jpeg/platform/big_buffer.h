// A store of any size, which starts as zeros: one heap block where that can be had, else a mapping with a moving view.
#pragma once

#include "codecs/jpeg/platform/page_mapping.h"

#include <cstdlib>
#include <memory>
#include <optional>

namespace vorn::jpeg {

struct JpegBigBuffer {
    struct Free {
        void operator()(std::byte* block) const { std::free(block); }
    };

    std::uint64_t size = 0;
    std::unique_ptr<std::byte, Free> block;
    std::optional<PageMapping> mapping;
    std::uint64_t viewOffset = 0;
};

// Null when neither kind of memory can be had.
std::unique_ptr<JpegBigBuffer> JpegBigBufCreate(std::uint64_t size);

// Gives at least `length` bytes from `offset` on, which stay valid until the next call on the store. Returns kSuccess,
// kMissingStore, kBadArgument for a range beyond the size, or kOutOfMemory.
int JpegBigBufMap(JpegBigBuffer* store, std::uint64_t offset, std::uint64_t length, std::span<std::byte>& bytes);

// Clears the first `length` bytes, with the same results.
int JpegBigBufZero(JpegBigBuffer* store, std::uint64_t length);

// Views of the paging file need no flushing, so this only answers kSuccess.
int JpegBigBufSync(JpegBigBuffer* store, std::uint64_t length);

// A heap copy of `size` bytes; null when memory is short or there is no source.
std::unique_ptr<std::byte[]> JpegDuplicateBlock(const void* source, std::size_t size);

} // namespace vorn::jpeg
