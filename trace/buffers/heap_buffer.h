// Memory on the process heap, which any module of the process may grow and free.
#pragma once

#include "trace/buffers/buffer.h"

namespace vorn {

inline void* ProcessHeapAlloc(std::size_t size)
{
    return HeapAlloc(GetProcessHeap(), 0, size);
}

inline void ProcessHeapFree(void* block)
{
    HeapFree(GetProcessHeap(), 0, block);
}

// A base for objects that live on the process heap. Their new expressions give null when there is no memory.
struct OnProcessHeap {
    static void* operator new(std::size_t size) noexcept { return ProcessHeapAlloc(size); }
    static void operator delete(void* object) { ProcessHeapFree(object); }
};

class CHeapBuffer : public CBaseBuffer, public OnProcessHeap {
public:
    CHeapBuffer() : CBaseBuffer(ProcessHeapFree, HeapRealloc) {}

    static void* HeapRealloc(void* block, std::size_t size)
    {
        return block ? HeapReAlloc(GetProcessHeap(), 0, block, size) : ProcessHeapAlloc(size);
    }
};

} // namespace vorn
