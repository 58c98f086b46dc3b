/*
 * Keeps a list of live blocks and handles, each with the place in the source that obtained it.
 * AllocMemDumpItem adds a record, FreeMemDumpItem removes it, ReallocMemDumpItem moves it to the
 * new address, and DumpMemoryLeaks lists what remains. These four work on one shared set of
 * records and hold its lock while they do, even during reports.
 */
#include "common/trace/leak_records.h"

#include "trace/system/seams.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>

namespace vorn {

namespace {

struct MemDumpItem {
    MemDumpKind kind;
    std::uintptr_t pointer;
    std::size_t size = 0;
    int line = 0;
    char file[256]{};
    unsigned allocationIndex = 0;
};

struct Records {
    std::recursive_mutex guard;
    std::list<MemDumpItem> items;
    unsigned allocations = 0;

    // The search is linear and returns the oldest match. Nothing refuses a second record for the
    // same address.
    auto Find(std::uintptr_t pointer) { return std::ranges::find(items, pointer, &MemDumpItem::pointer); }

    // The caller must hold the guard, which protects the counter as well as the item. A resized
    // block gets a new index too but keeps its place in the list. Paths are cut to 255 characters.
    void Stamp(MemDumpItem& item, std::size_t size, int line, const char* file)
    {
        item.size = size;
        item.line = line;
        std::snprintf(item.file, sizeof item.file, "%s", file);
        item.allocationIndex = allocations++;
    }
};

// Never destroyed: static objects free their blocks, and leaks are listed, at the very end of the module.
Records& TheRecords()
{
    static Records& records = *new Records;
    return records;
}

// Texts longer than the buffer are cut.
void PrintToDebugger(const char* format, va_list arguments)
{
    // Starts out empty so that a null format prints an empty text.
    char text[4096] = "";
    if (format)
        std::vsnprintf(text, sizeof text, format, arguments);
    DebuggerOutput(text);
}

void Report(const char* format, ...) VORN_PRINTF(1, 2);
void Report(const char* format, ...)
{
    DebuggerOutput("\n......");
    DebuggerOutput("VORN Memory Dump Fatal Error");
    va_list arguments;
    va_start(arguments, format);
    PrintToDebugger(format, arguments);
    va_end(arguments);
}

void DumpToFile(std::FILE* file, const char* time, const std::list<MemDumpItem>& items)
{
    std::fprintf(file, "Created at %s", time);
    std::fputs("\nIndex    Memory   Size     Line Index    File", file);
    std::fputs("\n-------- -------- -------- ---- ----- -------------------------------", file);
    unsigned number = 0;
    for (const MemDumpItem& item : items) {
        std::fprintf(file, "\n%08u %p %08zu %04d %05u %s", ++number, reinterpret_cast<void*>(item.pointer), item.size,
                     item.line, item.allocationIndex, item.file);
    }
}

void DumpToDebugger(const char* time, const std::list<MemDumpItem>& items)
{
    MemDumpDebugPrint("Created at %s", time);
    MemDumpDebugPrint("\n=========== Begin Memory leaks =====================================");
    MemDumpDebugPrint("\nFile(Line) LeakIndex    Address   Size     AllocIndex    ");
    unsigned number = 0;
    for (const MemDumpItem& item : items) {
        // A line that begins with file(line) can be double-clicked in Visual Studio's output
        // window to reach the source.
        MemDumpDebugPrint("\n%s(%d) : %04u %p %08zu %u", item.file, item.line, ++number,
                          reinterpret_cast<void*>(item.pointer), item.size, item.allocationIndex);
    }
    MemDumpDebugPrint("\n=========== End Memory leaks =======================================");
}

} // namespace

void InitLeakTracker()
{
    TheRecords();
}

bool AllocMemDumpItem(MemDumpKind kind, std::uintptr_t pointer, std::size_t size, int line, const char* file)
{
    // Both the first creation of the records and a new list node can throw; callers get false
    // instead of an exception.
    try {
        Records& records = TheRecords();
        const std::scoped_lock lock(records.guard);
        records.Stamp(records.items.emplace_back(MemDumpItem{kind, pointer}), size, line, file);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool FreeMemDumpItem(MemDumpKind kind, std::uintptr_t pointer, int line, const char* file)
{
    Records& records = TheRecords();
    const std::scoped_lock lock(records.guard);
    const auto item = records.Find(pointer);
    void* const address = reinterpret_cast<void*>(pointer);
    if (item == records.items.end()) {
        Report("\n%s(%d): Trying to free un-allocated memory(%p)", file, line, address);
        return false;
    }
    // A wrong kind does not keep the record: it is reported, then removed, and the result is true.
    if (item->kind != kind) {
        Report(kind == MemDumpKind::Runtime ? "\n%s(%d): Wrong type of free (FAR) on memory (GLOBAL).\nMemory: %p"
                                            : "\n%s(%d): Wrong type of free (GLOBAL) on memory (FAR).\nMemory: %p",
               file, line, address);
    }
    records.items.erase(item);
    return true;
}

void* ReallocMemDumpItem(void* block, std::size_t size, int line, const char* file)
{
    Records& records = TheRecords();
    const std::scoped_lock lock(records.guard);
    const auto item = records.Find(std::uintptr_t(block));
    if (item == records.items.end())
        Report("\n%s(%d): Trying to realloc un-allocated memory.\nMemory: %p, Size:%zu", file, line, block, size);
    else if (item->kind != MemDumpKind::Runtime)
        Report("\n%s(%d): Wrong type of realloc (FAR) on memory (GLOBAL).\nMemory: %p", file, line, block);

    // The reports above do not stop the resize. TrackedRealloc turns a size of 0 into a free
    // beforehand, so it does not arrive here from there.
    void* resized = std::realloc(block, size);
    // When realloc fails, the old block is still alive and its record must stay unchanged. A block
    // without a record is resized but does not gain one.
    if (resized && item != records.items.end()) {
        item->pointer = std::uintptr_t(resized);
        records.Stamp(*item, size, line, file);
    }
    return resized;
}

void DumpMemoryLeaks(const char* fileName)
{
    Records& records = TheRecords();
    const std::scoped_lock lock(records.guard);
    // Leaving before the file is opened means that a run without leaks neither creates nor empties
    // it.
    if (records.items.empty())
        return;

    const std::time_t now = std::time(nullptr);
    // If the file cannot be opened the pointer is null, and unique_ptr then does not call fclose.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(fileName ? std::fopen(fileName, "wt") : nullptr,
                                                               std::fclose);
    if (file)
        DumpToFile(file.get(), std::ctime(&now), records.items);
    else
        DumpToDebugger(std::ctime(&now), records.items);
}

void MemDumpDebugPrint(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintToDebugger(format, arguments);
    va_end(arguments);
}

} // namespace vorn
