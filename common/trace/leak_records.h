// The leak tracker's list of what is alive, and its reports.
#pragma once

#include "trace/trace.h"

#include <cstddef>
#include <cstdint>

namespace vorn {

enum class MemDumpKind {
    Handle,
    Runtime, // "FAR" in reports
    Global,
};

// Makes the list ahead of its first use, which would otherwise do so.
void InitLeakTracker();

// False when there is no memory for the record.
bool AllocMemDumpItem(MemDumpKind kind, std::uintptr_t pointer, std::size_t size, int line, const char* file);

// False when there is no such record. That, and a record of another kind, is reported.
bool FreeMemDumpItem(MemDumpKind kind, std::uintptr_t pointer, int line, const char* file);

// Resizes the block and renews its record in one step, before another thread can be given the old address.
void* ReallocMemDumpItem(void* block, std::size_t size, int line, const char* file);

// Lists the records, if there are any, in the file or, failing that, to the debugger. They stay.
void DumpMemoryLeaks(const char* fileName);

void MemDumpDebugPrint(const char* format, ...) VORN_PRINTF(1, 2);

} // namespace vorn
