/*
 * Keeps a growing block of bytes, with a used length apart from its capacity, and reports failures
 * as HRESULTs. Writes of bytes and text pass through ReserveAfter, which checks sizes before
 * Reserve enlarges the block. Growth may move the block, so pointers into it hold only until the
 * next write or reservation. CBuffer adds the C runtime's allocator and an optional second buffer.
 */
#include "trace/buffers/buffer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace vorn {

CBaseBuffer::~CBaseBuffer()
{
    CBaseBuffer::Free();
}

void CBaseBuffer::Free()
{
    if (m_data)
        m_free(m_data);
    m_data = nullptr;
    m_used = 0;
    m_capacity = 0;
}

// Never shrinks. A negative capacity fails, and 0 succeeds without a block. When the allocator
// fails, the members keep the old block and its size.
bool CBaseBuffer::Reserve(int capacity)
{
    if (capacity <= m_capacity)
        return capacity >= 0;
    void* block = m_reallocate(m_data, capacity);
    if (!block)
        return false;
    m_data = static_cast<std::uint8_t*>(block);
    m_capacity = capacity;
    return true;
}

HRESULT CBaseBuffer::ReserveAfter(int offset, int count, int spare)
{
    if (count < 0)
        return E_INVALIDARG;
    // Summed in 64 bits: 2,000,000,000 + 1,000,000,000 would overflow an int, and is answered with
    // E_OUTOFMEMORY here. The spare bytes are reserved but not counted as used.
    const std::int64_t needed = std::int64_t(offset) + count + spare;
    return needed <= INT_MAX && Reserve(int(needed)) ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBaseBuffer::Grow(int count)
{
    return ReserveAfter(m_used, count);
}

HRESULT CBaseBuffer::Swap(CBaseBuffer* other)
{
    if (!other)
        return E_POINTER;
    std::swap(m_data, other->m_data);
    std::swap(m_used, other->m_used);
    std::swap(m_capacity, other->m_capacity);
    return S_OK;
}

// Leaves the used length alone; the caller fills in the bytes and then reports them with SetUsed.
HRESULT CBaseBuffer::GetWritePointer(std::uint8_t** pointer, int count)
{
    const HRESULT hr = Grow(count);
    if (SUCCEEDED(hr) && pointer)
        *pointer = m_data + m_used;
    return hr;
}

HRESULT CBaseBuffer::SetUsed(int used)
{
    if (used < 0 || used > m_capacity)
        return E_INVALIDARG;
    m_used = used;
    return S_OK;
}

HRESULT CBaseBuffer::WriteBytes(int offset, const void* bytes, int count, int spare)
{
    // Growing moves the block, and with it a source that lies inside.
    const std::uintptr_t sourceOffset = std::uintptr_t(bytes) - std::uintptr_t(m_data);
    // One unsigned comparison covers both sides. With the block at 1000 and a capacity of 64, a
    // source at 1010 gives 10 and lies inside; one at 990 wraps to a huge number.
    const bool ownBytes = sourceOffset < std::uintptr_t(m_capacity);
    if (const HRESULT hr = ReserveAfter(offset, count, spare); FAILED(hr))
        return hr;

    // The source may overlap the target, hence memmove. Without a source the range is filled with
    // zeros.
    if (count > 0 && bytes)
        std::memmove(m_data + offset, ownBytes ? m_data + sourceOffset : bytes, count);
    else if (count > 0)
        std::memset(m_data + offset, 0, count);
    // The write sets the end, even when more was used before: 3 bytes at offset 0 leave 3 used out
    // of 10.
    m_used = offset + count;
    return S_OK;
}

HRESULT CBaseBuffer::Set(const void* bytes, int count)
{
    return WriteBytes(0, bytes, count);
}

HRESULT CBaseBuffer::AppendBytes(const void* bytes, int count)
{
    // A null source is refused here rather than written as zeros, unless there is nothing to
    // append.
    return bytes || count <= 0 ? WriteBytes(m_used, bytes, count) : E_POINTER;
}

HRESULT CBaseBuffer::Accumulate(const std::uint8_t*& bytes, int& count)
{
    if (const HRESULT hr = AppendBytes(bytes, count); FAILED(hr))
        return hr;
    // The caller's pointer and count now describe all that has been gathered, not just the new
    // piece. On failure they stay as they were.
    bytes = m_data;
    count = m_used;
    return S_OK;
}

HRESULT CBaseBuffer::WriteText(int offset, const void* text, int count)
{
    // Text ends in exactly one added zero or its own: "ab" with count 2 uses 3 bytes, and so does
    // count 3 with the zero included. The spare byte reserved below makes room for the added one.
    const bool terminated = count > 0 && static_cast<const char*>(text)[count - 1] == 0;
    const HRESULT hr = WriteBytes(offset, text, count, terminated ? 0 : 1);
    if (SUCCEEDED(hr) && !terminated)
        m_data[m_used++] = 0;
    return hr;
}

HRESULT CBaseBuffer::WriteFormatted(int offset, const char* format, va_list arguments)
{
    va_list measured;
    // Measuring uses up an argument list, so it gets a copy and the real write keeps the original.
    // A format error gives a negative length, which ReserveAfter refuses.
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (const HRESULT hr = ReserveAfter(offset, length, 1); FAILED(hr))
        return hr;

    std::vsnprintf(reinterpret_cast<char*>(m_data + offset), std::size_t(length) + 1, format, arguments);
    m_used = offset + length + 1;
    return S_OK;
}

HRESULT CBaseBuffer::AppendFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HRESULT hr = WriteFormatted(TextEnd(), format, arguments);
    va_end(arguments);
    return hr;
}

HRESULT CBaseBuffer::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const HRESULT hr = WriteFormatted(0, format, arguments);
    va_end(arguments);
    return hr;
}

int CBaseBuffer::TrimZeros()
{
    // Ends at 0 when all bytes are zero. The capacity stays.
    while (m_used > 0 && m_data[m_used - 1] == 0)
        --m_used;
    return m_used;
}

CBuffer::CBuffer() : CBaseBuffer(std::free, std::realloc) {}

void CBuffer::Free()
{
    CBaseBuffer::Free();
    m_secondary.reset();
}

HRESULT CBuffer::Swap(CBuffer* other)
{
    // The base refuses a null pointer, so other is dereferenced only after success.
    const HRESULT hr = CBaseBuffer::Swap(other);
    if (SUCCEEDED(hr))
        m_secondary.swap(other->m_secondary);
    return hr;
}

HRESULT CBuffer::SetSecondary(const void* bytes, int count)
{
    // A null pointer or a count of 0 removes the second buffer instead of leaving an empty one.
    if (!bytes || count == 0) {
        m_secondary.reset();
        return S_OK;
    }
    if (!m_secondary)
        m_secondary.reset(new (std::nothrow) CBuffer);
    return m_secondary ? m_secondary->Set(bytes, count) : E_OUTOFMEMORY;
}

HRESULT CBuffer::GetSecondary(std::uint8_t** bytes, int* count) const
{
    // No second buffer is not an error: the answer is null and 0. The bytes still belong to this
    // buffer.
    if (bytes)
        *bytes = m_secondary ? m_secondary->Data() : nullptr;
    if (count)
        *count = m_secondary ? m_secondary->Used() : 0;
    return S_OK;
}

void RuntimeFree::operator()(void* block) const
{
    std::free(block);
}

} // namespace vorn
