// Owners of the memory that COM passes around: strings, variants and blocks of the task allocator.
// On each, `&owner` frees what was held and serves as an out-parameter.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>

namespace vorn {

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::wstring_view text) : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
        if (!m_text)
            throw std::bad_alloc();
    }
    Bstr(Bstr&& other) noexcept : m_text(other.Detach()) {}
    ~Bstr() { SysFreeString(m_text); }

    BSTR Get() const { return m_text; }
    std::wstring_view View() const { return {m_text, SysStringLen(m_text)}; }
    [[nodiscard]] BSTR Detach() { return std::exchange(m_text, nullptr); }

    BSTR* operator&()
    {
        SysFreeString(Detach());
        return &m_text;
    }

private:
    BSTR m_text = nullptr;
};

class Variant : public VARIANT {
public:
    Variant() : VARIANT{} {}
    explicit Variant(long value) : Variant()
    {
        vt = VT_I4;
        lVal = value;
    }
    explicit Variant(std::wstring_view text) : Variant()
    {
        bstrVal = Bstr(text).Detach();
        vt = VT_BSTR;
    }
    Variant(Variant&& other) noexcept : VARIANT(other.Detach()) {}
    ~Variant() { VariantClear(this); }

    // For an in-parameter, or one that is both read and written.
    VARIANT* Get() { return this; }
    [[nodiscard]] VARIANT Detach() { return std::exchange(*Get(), VARIANT{}); }

    VARIANT* operator&()
    {
        VariantClear(this);
        return this;
    }
};

template <class T>
class TaskMemory {
public:
    TaskMemory() = default;
    explicit TaskMemory(T* block) : m_block(block) {}
    TaskMemory(TaskMemory&& other) noexcept : m_block(other.Detach()) {}
    ~TaskMemory() { CoTaskMemFree(m_block); }

    T* Get() const { return m_block; }
    T* operator->() const { return m_block; }
    explicit operator bool() const { return m_block != nullptr; }
    [[nodiscard]] T* Detach() { return std::exchange(m_block, nullptr); }

    T** operator&()
    {
        CoTaskMemFree(Detach());
        return &m_block;
    }

private:
    T* m_block = nullptr;
};

// Gives the caller a terminated copy of the text, to be freed with CoTaskMemFree.
inline HRESULT CopyToTaskMemory(std::wstring_view text, LPOLESTR* out)
{
    if (!out)
        return E_POINTER;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    *std::copy(text.begin(), text.end(), *out) = L'\0';
    return S_OK;
}

} // namespace vorn
