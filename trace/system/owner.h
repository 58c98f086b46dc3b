// The owner of one handle of a C interface, for code with or without Windows.
#pragma once

#include <utility>

namespace vorn {

// Closes its handle once, with `closer(handle)`; it passes the handle on only by moving. The closer may carry what
// closing needs, such as the library that made the handle. Closer::kNone, where there is one, is the value that holds
// nothing, else a value-initialised handle; Closer::Adopt, where there is one, turns a second such value into it.
template <typename Handle, typename Closer>
class Owner {
public:
    Owner() = default;
    explicit Owner(Handle handle, Closer closer = {}) : m_handle(Adopted(handle)), m_closer(std::move(closer)) {}
    Owner(Owner&& other) noexcept : m_handle(other.Detach()), m_closer(std::move(other.m_closer)) {}
    ~Owner() { Reset(); }

    Owner& operator=(Owner other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        std::swap(m_closer, other.m_closer);
        return *this;
    }

    explicit operator bool() const { return m_handle != None(); }
    Handle Get() const { return m_handle; }
    Handle Detach() { return std::exchange(m_handle, None()); }

    // For an out parameter: closes what is held, and gives the place for the next handle.
    Handle* Put()
    {
        Reset();
        return &m_handle;
    }

    void Reset()
    {
        if (*this)
            m_closer(Detach());
    }

private:
    static constexpr Handle None()
    {
        if constexpr (requires { Closer::kNone; })
            return Closer::kNone;
        else
            return Handle{};
    }

    static Handle Adopted(Handle handle)
    {
        if constexpr (requires { Closer::Adopt(handle); })
            return Closer::Adopt(handle);
        else
            return handle;
    }

    Handle m_handle = None();
    [[no_unique_address]] Closer m_closer;
};

} // namespace vorn
