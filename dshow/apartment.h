#pragma once

#include <objbase.h>

namespace vorn {

// Keeps COM initialised on this thread. A thread that is in an apartment already stays in that one.
class ComApartment {
public:
    explicit ComApartment(COINIT model = COINIT_APARTMENTTHREADED)
        : m_entered(SUCCEEDED(CoInitializeEx(nullptr, model)))
    {}
    ~ComApartment()
    {
        if (m_entered)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    const bool m_entered;
};

} // namespace vorn
