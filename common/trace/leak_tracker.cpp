/*
 * Wraps allocation, handle and socket calls so that resources are recorded when obtained and
 * struck off before release. Recorded, Track and Untrack stand between the wrappers and the record
 * list, and leave it alone while tracking is off.
 */
#include <winsock2.h> // before <windows.h>

#include "common/trace/leak_tracker.h"

#include "common/trace/leak_records.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace vorn {

namespace {

// A count and not a flag, so calls nest: after two calls with false it takes two with true to
// resume. Obtain and release a resource in the same state, or its record is missing or left over.
std::atomic<int> trackingLevel = 1;

bool IsTracking()
{
    return trackingLevel > 0;
}

bool IsHandle(HANDLE handle)
{
    return handle && handle != INVALID_HANDLE_VALUE;
}

// A block that cannot be recorded is given up, so that the list stays complete.
template <typename T>
T* Recorded(T* block, std::size_t size, int line, const char* file)
{
    if (!block || !IsTracking() || AllocMemDumpItem(MemDumpKind::Runtime, std::uintptr_t(block), size, line, file))
        return block;
    std::free(block);
    return nullptr;
}

void Track(MemDumpKind kind, void* pointer, int line, const char* file)
{
    // The resource already belongs to the caller, so a failed record costs a warning only. The
    // size is not known here and is recorded as 0.
    if (pointer && IsTracking() && !AllocMemDumpItem(kind, std::uintptr_t(pointer), 0, line, file))
        MemDumpDebugPrint("\nWarning! AllocMemDumpItem failed!");
}

void Untrack(MemDumpKind kind, void* pointer, int line, const char* file)
{
    if (pointer && IsTracking())
        FreeMemDumpItem(kind, std::uintptr_t(pointer), line, file);
}

} // namespace

void EnableLeakTracking(bool on)
{
    trackingLevel += on ? 1 : -1;
}

void* TrackedMalloc(std::size_t size, int line, const char* file)
{
    return Recorded(std::malloc(size), size, line, file);
}

void* TrackedCalloc(std::size_t count, std::size_t size, int line, const char* file)
{
    // calloc returns null when the product overflows, and Recorded then ignores the size.
    return Recorded(std::calloc(count, size), count * size, line, file);
}

void* TrackedRealloc(void* block, std::size_t size, int line, const char* file)
{
    if (!block)
        return TrackedMalloc(size, line, file);
    // What realloc does with a size of 0 depends on the library; here it is a free that returns
    // null.
    if (size == 0) {
        TrackedFree(block, line, file);
        return nullptr;
    }
    return IsTracking() ? ReallocMemDumpItem(block, size, line, file) : std::realloc(block, size);
}

char* TrackedStrdup(const char* text, int line, const char* file)
{
    // The recorded size leaves out the terminator. The text must not be null, as strlen reads it.
    return Recorded(_strdup(text), std::strlen(text), line, file);
}

wchar_t* TrackedWcsdup(const wchar_t* text, int line, const char* file)
{
    return Recorded(_wcsdup(text), std::wcslen(text) * sizeof(wchar_t), line, file);
}

void TrackedFree(void* block, int line, const char* file)
{
    // Has to precede the free: afterwards another thread could be given the address and record it,
    // and the wrong record would be removed.
    Untrack(MemDumpKind::Runtime, block, line, file);
    std::free(block);
}

void TrackGlobalBlock(void* block, int line, const char* file)
{
    Track(MemDumpKind::Global, block, line, file);
}

void UntrackGlobalBlock(void* block, int line, const char* file)
{
    Untrack(MemDumpKind::Global, block, line, file);
}

HANDLE TrackHandle(HANDLE handle, int line, const char* file)
{
    if (IsHandle(handle))
        Track(MemDumpKind::Handle, handle, line, file);
    return handle;
}

HANDLE UntrackHandle(HANDLE handle, int line, const char* file)
{
    if (IsHandle(handle))
        Untrack(MemDumpKind::Handle, handle, line, file);
    return handle;
}

BOOL TrackedCloseHandle(HANDLE handle, int line, const char* file)
{
    // INVALID_HANDLE_VALUE gives FALSE without a call. For other handles the record is gone even
    // if the close then fails.
    return handle != INVALID_HANDLE_VALUE && CloseHandle(UntrackHandle(handle, line, file));
}

int TrackedCloseSocket(UINT_PTR socket, int line, const char* file)
{
    if (socket == INVALID_SOCKET)
        return 0;
    // Sockets are looked up as records of the Handle kind, so they must have been recorded through
    // TrackHandle.
    UntrackHandle(HANDLE(socket), line, file);
    return closesocket(socket);
}

} // namespace vorn
