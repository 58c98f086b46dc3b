// Growable byte buffers, for raw bytes and for zero-terminated text.
#pragma once

#include "trace/system/hresult.h"
#include "trace/trace.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vorn {

// Grows to exactly the size needed, and never shrinks except through Free. An operation that fails leaves the
// contents as they were: E_INVALIDARG for a negative size, E_OUTOFMEMORY for a size that cannot be had.
class CBaseBuffer {
public:
    using FreeFunction = void (*)(void* block);
    using ReallocateFunction = void* (*)(void* block, std::size_t size);

    CBaseBuffer(FreeFunction free, ReallocateFunction reallocate) : m_free(free), m_reallocate(reallocate) {}
    virtual ~CBaseBuffer();
    CBaseBuffer(const CBaseBuffer&) = delete;
    CBaseBuffer& operator=(const CBaseBuffer&) = delete;

    std::uint8_t* Data() { return m_data; }
    const std::uint8_t* Data() const { return m_data; }
    std::span<const std::uint8_t> Bytes() const { return {m_data, std::size_t(m_used)}; }
    int Used() const { return m_used; }
    int Capacity() const { return m_capacity; }

    virtual void Free();
    bool Reserve(int capacity);
    HRESULT Grow(int count);
    void Empty() { m_used = 0; }

    // Both buffers must have the same allocator, because that is not exchanged.
    HRESULT Swap(CBaseBuffer* other);

    // Makes room for count more bytes and tells where they go. SetUsed then counts those that were written.
    HRESULT GetWritePointer(std::uint8_t** pointer, int count);
    HRESULT SetUsed(int used);

    // Raw bytes, which may lie in this buffer. Set fills with zeros when it gets no bytes.
    HRESULT Set(const void* bytes, int count);
    HRESULT AppendByte(std::uint8_t byte) { return AppendBytes(&byte, 1); }
    HRESULT AppendBytes(const void* bytes, int count);

    // Appends the bytes, and answers with the whole contents through the same arguments.
    HRESULT Accumulate(const std::uint8_t*& bytes, int& count);

    // Text: the contents end with one terminator, which is counted in Used and overwritten by the next text.
    HRESULT AppendChar(char character) { return WriteText(TextEnd(), &character, 1); }
    HRESULT AppendBuffer(const CBaseBuffer& other) { return WriteText(TextEnd(), other.m_data, other.m_used); }
    HRESULT AppendFormat(const char* format, ...) VORN_PRINTF(2, 3);
    HRESULT Format(const char* format, ...) VORN_PRINTF(2, 3);
    void DropTerminator() { m_used = TextEnd(); }
    int TrimZeros();

#ifdef _WIN32
    // A negative length means "up to the terminator".
    HRESULT AppendWide(const wchar_t* text, int length, UINT codePage);
    HRESULT SetWide(const wchar_t* text, int length, UINT codePage);
    HRESULT ToWide(wchar_t* destination, int length, UINT codePage) const;
    HRESULT ToBSTR(BSTR* text, UINT codePage);
#endif

private:
    int TextEnd() const
    {
        return m_used > 0 && m_data[m_used - 1] == 0 ? m_used - 1 : m_used;
    }
    HRESULT ReserveAfter(int offset, int count, int spare = 0);

    // Each of these replaces the contents from the offset on.
    HRESULT WriteBytes(int offset, const void* bytes, int count, int spare = 0);
    HRESULT WriteText(int offset, const void* text, int count);
    HRESULT WriteFormatted(int offset, const char* format, va_list arguments) VORN_PRINTF(3, 0);
#ifdef _WIN32
    HRESULT WriteWide(int offset, const wchar_t* text, int length, UINT codePage);
#endif

    std::uint8_t* m_data = nullptr;
    int m_used = 0;
    int m_capacity = 0;
    FreeFunction m_free;
    ReallocateFunction m_reallocate;
};

// A buffer on the C runtime's heap. It can carry a secondary buffer, and be an item of a CBufferList.
class CBuffer : public CBaseBuffer {
public:
    CBuffer();

    void Free() override;
    void Clear() { Free(); }
    HRESULT Swap(CBuffer* other);

    // No bytes, or a count of 0, deletes the secondary buffer.
    HRESULT SetSecondary(const void* bytes, int count);
    HRESULT GetSecondary(std::uint8_t** bytes, int* count) const;

    CBuffer* Next() const { return m_next; }

private:
    friend class CBufferList;

    CBuffer* m_next = nullptr;
    std::unique_ptr<CBuffer> m_secondary;
};

struct RuntimeFree {
    void operator()(void* block) const;
};

// Frees a block of the C runtime's heap at the end of a scope.
using CAutoFree = std::unique_ptr<void, RuntimeFree>;

} // namespace vorn
