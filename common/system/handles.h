// Owners of Windows handles.
#pragma once

#include <utility>
#include <windows.h>

namespace vorn {

// Closes its handle with Closer. Null and INVALID_HANDLE_VALUE both mean "none".
template <typename Handle, typename Closer>
class HandleOwner {
public:
    HandleOwner() = default;
    explicit HandleOwner(Handle handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    HandleOwner(HandleOwner&& other) noexcept : m_handle(other.Detach()) {}
    ~HandleOwner() { Reset(); }

    HandleOwner& operator=(HandleOwner other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }

    explicit operator bool() const { return m_handle != nullptr; }
    Handle Get() const { return m_handle; }
    Handle Detach() { return std::exchange(m_handle, nullptr); }

    // For an out parameter: closes what is held, and gives the place for the next handle.
    Handle* Put()
    {
        Reset();
        return &m_handle;
    }

    void Reset()
    {
        if (m_handle)
            Closer()(Detach());
    }

private:
    Handle m_handle = nullptr;
};

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};

struct ModuleCloser {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};

using UniqueHandle = HandleOwner<HANDLE, HandleCloser>;
using UniqueKey = HandleOwner<HKEY, KeyCloser>;
using UniqueModule = HandleOwner<HMODULE, ModuleCloser>;

} // namespace vorn
