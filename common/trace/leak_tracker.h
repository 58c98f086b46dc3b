// A debugging aid: wrappers of allocation and closing that remember where each live block or handle came from, report
// wrong frees to the debugger, and list what is left. Each takes the caller's line and file last.
#pragma once

#include <memory>
#include <windows.h>

namespace vorn {

// Calls nest: tracking is on from the start, and off while more calls have said "off" than "on".
void EnableLeakTracking(bool on);

void* TrackedMalloc(std::size_t size, int line, const char* file);
void* TrackedCalloc(std::size_t count, std::size_t size, int line, const char* file);
void* TrackedRealloc(void* block, std::size_t size, int line, const char* file);
char* TrackedStrdup(const char* text, int line, const char* file);
wchar_t* TrackedWcsdup(const wchar_t* text, int line, const char* file);
void TrackedFree(void* block, int line, const char* file);

// These only keep the books.
void TrackGlobalBlock(void* block, int line, const char* file);
void UntrackGlobalBlock(void* block, int line, const char* file);
HANDLE TrackHandle(HANDLE handle, int line, const char* file);
HANDLE UntrackHandle(HANDLE handle, int line, const char* file);

BOOL TrackedCloseHandle(HANDLE handle, int line, const char* file);
int TrackedCloseSocket(UINT_PTR socket, int line, const char* file);

struct TrackedBlockFree {
    void operator()(void* block) const { TrackedFree(block, __LINE__, __FILE__); }
};

// Frees a tracked block at the end of a scope.
using CAutoMyFree = std::unique_ptr<void, TrackedBlockFree>;

} // namespace vorn
