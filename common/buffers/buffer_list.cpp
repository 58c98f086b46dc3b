/*
 * Keeps buffers in a singly linked chain with a head, a tail and a count, guarded by one mutex.
 * Single items enter and leave through Link and Unlink, which expect the caller to hold the lock
 * and turn owning pointers into raw links and back. Whole lists are spliced without touching the
 * items between their ends.
 */
#include "common/buffers/buffer_list.h"

#include "trace/trace.h"

#include <new>
#include <utility>

namespace vorn {

void CBufferList::Link(CBuffer* previous, Item buffer)
{
    if (!buffer)
        return;
    // This also covers the empty list, where previous and the tail are both null.
    if (previous == m_tail)
        m_tail = buffer.get();
    buffer->m_next = LinkAfter(previous);
    LinkAfter(previous) = buffer.release();
    ++m_count;
}

CBufferList::Item CBufferList::Unlink(CBuffer* previous)
{
    Item buffer(LinkAfter(previous));
    if (!buffer)
        return nullptr;
    // Taking the only item sets the tail to null, as previous is null then.
    if (buffer.get() == m_tail)
        m_tail = previous;
    LinkAfter(previous) = std::exchange(buffer->m_next, nullptr);
    --m_count;
    return buffer;
}

void CBufferList::AddHead(Item buffer)
{
    const std::scoped_lock lock(m_guard);
    Link(nullptr, std::move(buffer));
}

void CBufferList::AddTail(Item buffer)
{
    const std::scoped_lock lock(m_guard);
    Link(m_tail, std::move(buffer));
}

void CBufferList::InsertAfter(CBuffer* item, Item buffer)
{
    const std::scoped_lock lock(m_guard);
    // Without an item to follow, the buffer is not inserted and is freed with the parameter.
    if (item)
        Link(item, std::move(buffer));
}

void CBufferList::AddListHead(CBufferList& other)
{
    // Locking the same mutex twice is undefined, and splicing a list onto itself would close it
    // into a ring.
    if (&other == this)
        return;
    // Taking both locks together avoids a deadlock when two threads splice the same lists in
    // opposite directions.
    const std::scoped_lock lock(m_guard, other.m_guard);
    if (!other.m_head)
        return;
    other.m_tail->m_next = m_head;
    if (!m_tail)
        m_tail = other.m_tail;
    m_head = std::exchange(other.m_head, nullptr);
    m_count += std::exchange(other.m_count, 0);
    other.m_tail = nullptr;
}

CBuffer* CBufferList::GetHead() const
{
    const std::scoped_lock lock(m_guard);
    return m_head;
}

int CBufferList::GetCount() const
{
    const std::scoped_lock lock(m_guard);
    return m_count;
}

CBufferList::Item CBufferList::RemoveHead()
{
    const std::scoped_lock lock(m_guard);
    return Unlink(nullptr);
}

CBufferList::Item CBufferList::RemoveTail()
{
    const std::scoped_lock lock(m_guard);
    CBuffer* previous = nullptr;
    // Links only lead forward, so the item before the tail is found by walking from the head. In
    // an empty list both sides are null and Unlink returns null.
    while (LinkAfter(previous) != m_tail)
        previous = LinkAfter(previous);
    return Unlink(previous);
}

void CBufferList::RemoveAll()
{
    const std::scoped_lock lock(m_guard);
    while (m_head)
        Unlink(nullptr);
}

CBufferList::Item CBufferList::GetBuffer(int capacity)
{
    if (capacity < 0)
        return nullptr;
    const std::scoped_lock lock(m_guard);
    for (CBuffer* previous = nullptr; LinkAfter(previous); previous = LinkAfter(previous)) {
        if (LinkAfter(previous)->Capacity() >= capacity)
            return Unlink(previous);
    }
    // With capacities 100, 400 and 200, a request for 150 takes the 400 above, while one for 500
    // grows the 100. If growing fails, the head stays in the list.
    if (m_head)
        return m_head->Reserve(capacity) ? Unlink(nullptr) : nullptr;

    // The new buffer is not linked or counted; it joins a list only when the caller adds it.
    Item buffer(new (std::nothrow) CBuffer);
    return buffer && buffer->Reserve(capacity) ? std::move(buffer) : nullptr;
}

void CBufferList::TraceList(const char* name) const
{
    if (!IsTracing())
        return;
    const std::scoped_lock lock(m_guard);
    TraceFormat(m_head ? "\n%s.TraceList(%p):" : "\n%s.TraceList(%p): <EMPTY>", name, this);
    for (const CBuffer* item = m_head; item; item = item->Next())
        TraceFormat("\n          %p(%p, %d)", item, item->Data(), item->Capacity());
}

} // namespace vorn
