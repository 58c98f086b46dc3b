// The owner of a COM reference. It brings along the other everyday helpers of COM code.
#pragma once

#include "dshow/com_memory.h"
#include "dshow/hresult.h"

#include <objbase.h>

#include <concepts>
#include <utility>

namespace vorn {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    // Takes a reference of its own; Attach adopts the caller's.
    ComPtr(T* pointer) : m_pointer(pointer)
    {
        if (m_pointer)
            m_pointer->AddRef();
    }
    template <std::derived_from<T> U>
    ComPtr(const ComPtr<U>& other) : ComPtr(other.Get())
    {}
    ComPtr(const ComPtr& other) : ComPtr(other.m_pointer) {}
    ComPtr(ComPtr&& other) noexcept : m_pointer(other.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(ComPtr other) noexcept
    {
        std::swap(m_pointer, other.m_pointer);
        return *this;
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }
    bool operator==(const T* other) const { return m_pointer == other; }
    bool operator==(const ComPtr& other) const = default;

    // For out-parameters, IID_PPV_ARGS included: what was held is released first.
    T** operator&()
    {
        Reset();
        return &m_pointer;
    }
    void** PutVoid() { return reinterpret_cast<void**>(operator&()); }

    void Attach(T* pointer)
    {
        if (T* old = std::exchange(m_pointer, pointer))
            old->Release();
    }
    [[nodiscard]] T* Detach() { return std::exchange(m_pointer, nullptr); }
    void Reset() { Attach(nullptr); }

    // Gives a caller's out-parameter a reference of its own, or null when nothing is held.
    HRESULT CopyTo(T** out) const
    {
        if (!out)
            return E_POINTER;
        *out = ComPtr(*this).Detach();
        return S_OK;
    }

    // QueryInterface. The identifier must be given for the few interfaces that MinGW has no __uuidof for.
    template <class U>
    HRESULT As(ComPtr<U>& result, REFIID iid = __uuidof(U)) const
    {
        return m_pointer ? m_pointer->QueryInterface(iid, result.PutVoid()) : E_POINTER;
    }

    // QueryInterface where the reason for a failure does not matter: the result is then empty.
    template <class U>
    ComPtr<U> As(REFIID iid = __uuidof(U)) const
    {
        ComPtr<U> result;
        As(result, iid);
        return result;
    }

    HRESULT Create(REFCLSID clsid, REFIID iid = __uuidof(T))
    {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, PutVoid());
    }

private:
    T* m_pointer = nullptr;
};

// A new object of a reference-counted class, with its first reference.
template <class T, class... Arguments>
ComPtr<T> MakeCom(Arguments&&... arguments)
{
    return ComPtr<T>(new T(std::forward<Arguments>(arguments)...));
}

} // namespace vorn
