// A locked list of buffers: an ordered collection, or a pool to take buffers from and give them back to.
#pragma once

#include "trace/buffers/buffer.h"

#include <mutex>

namespace vorn {

// Owns its items. Each operation is atomic; adding null does nothing.
class CBufferList {
public:
    using Item = std::unique_ptr<CBuffer>;

    ~CBufferList() { RemoveAll(); }

    void AddHead(Item buffer);
    void AddTail(Item buffer);
    void InsertAfter(CBuffer* item, Item buffer);

    // Moves all items of the other list, in their order, in front of this list's.
    void AddListHead(CBufferList& other);

    // The start of a walk along CBuffer::Next, during which no other thread may change the list.
    CBuffer* GetHead() const;
    int GetCount() const;

    Item RemoveHead();
    Item RemoveTail();
    void RemoveAll();

    // Takes out the first item that is large enough, else the head, grown; an empty list makes a new buffer. The
    // buffer keeps its old contents. Null when there is no memory.
    Item GetBuffer(int capacity);

    void TraceList(const char* name) const;

private:
    // A null "previous" is the place before the head.
    CBuffer*& LinkAfter(CBuffer* previous) { return previous ? previous->m_next : m_head; }
    void Link(CBuffer* previous, Item buffer);
    Item Unlink(CBuffer* previous);

    mutable std::mutex m_guard;
    CBuffer* m_head = nullptr;
    CBuffer* m_tail = nullptr;
    int m_count = 0;
};

} // namespace vorn
