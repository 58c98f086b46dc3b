/*
 * Provides zeroed storage that callers reach piece by piece through JpegBigBufMap. Creation tries
 * a heap block first and falls back to a mapping, of which one view at a time is open. Mapping a
 * range outside the current view moves that view, which ends the use of earlier spans. Clearing
 * goes through the same call, so it also moves the view.
 */
#include "codecs/jpeg/platform/big_buffer.h"

#include "codecs/jpeg/jpeg.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorn::jpeg {
namespace {

constexpr std::uint64_t kMaxPiece = 0xFFFFFFFF; // no block or view is this large

bool JpegBigBufMapView(JpegBigBuffer& store, std::uint64_t offset, std::uint64_t length)
{
    const std::uint64_t granularity = PageMapping::Granularity();
    // A view starts at a multiple of the granularity: with 65536, offset 70000 starts at 65536. It
    // spans at least one granule unless the store ends sooner.
    const std::uint64_t start = offset - offset % granularity;
    const std::uint64_t size = std::min(std::max(offset + length - start, granularity), store.size - start);
    if (size >= kMaxPiece)
        return false;
    store.viewOffset = start;
    return store.mapping->MapView(start, size);
}

bool ViewCovers(const JpegBigBuffer& store, std::uint64_t offset, std::uint64_t length)
{
    return offset >= store.viewOffset && offset + length <= store.viewOffset + store.mapping->View().size();
}

} // namespace

std::unique_ptr<JpegBigBuffer> JpegBigBufCreate(std::uint64_t size)
{
    std::unique_ptr<JpegBigBuffer> store(new (std::nothrow) JpegBigBuffer);
    if (!store)
        return nullptr;
    store->size = size;
    // calloc supplies the zeros and matches the std::free in the deleter.
    if (size < kMaxPiece)
        store->block.reset(static_cast<std::byte*>(std::calloc(size, 1)));
    if (store->block)
        return store;
    store->mapping.emplace(size);
    // Opening a first view shows at once whether the mapping is usable.
    return JpegBigBufMapView(*store, 0, 1) ? std::move(store) : nullptr;
}

int JpegBigBufMap(JpegBigBuffer* store, std::uint64_t offset, std::uint64_t length, std::span<std::byte>& bytes)
{
    if (!store)
        return kMissingStore;
    // Subtracting after the offset test avoids the overflow that offset + length could have.
    if (offset > store->size || length > store->size - offset)
        return kBadArgument;
    if (store->block) {
        bytes = std::span(store->block.get(), store->size).subspan(offset);
        return kSuccess;
    }
    if (!ViewCovers(*store, offset, length) && !JpegBigBufMapView(*store, offset, length))
        return kOutOfMemory;
    bytes = store->mapping->View().subspan(offset - store->viewOffset);
    return kSuccess;
}

int JpegBigBufZero(JpegBigBuffer* store, std::uint64_t length)
{
    std::span<std::byte> bytes;
    // Asking for one byte yields the whole rest of the block or view, which sets the next step. A
    // length beyond the store clears everything, then returns kBadArgument.
    for (std::uint64_t offset = 0; offset < length; offset += bytes.size()) {
        if (const int result = JpegBigBufMap(store, offset, 1, bytes); result != kSuccess)
            return result;
        std::fill_n(bytes.begin(), std::min<std::uint64_t>(bytes.size(), length - offset), std::byte{});
    }
    return kSuccess;
}

int JpegBigBufSync(JpegBigBuffer*, std::uint64_t)
{
    return kSuccess;
}

std::unique_ptr<std::byte[]> JpegDuplicateBlock(const void* source, std::size_t size)
{
    if (!source)
        return nullptr;
    std::unique_ptr<std::byte[]> copy(new (std::nothrow) std::byte[size]);
    if (copy)
        std::memcpy(copy.get(), source, size);
    return copy;
}

} // namespace vorn::jpeg
