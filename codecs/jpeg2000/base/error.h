// Inside the codec a failure travels as an exception, so the first one ends the work; the entry turns it into a code.
#pragma once

#include "codecs/jpeg2000/jpeg2000.h"

#include <new>
#include <optional>

namespace vorn::j2k {

struct J2KError {
    J2KResult code;
};

inline void Require(bool condition, J2KResult code = kBadParameter)
{
    if (!condition)
        throw J2KError{code};
}

template <typename Value>
Value Required(const std::optional<Value>& value, J2KResult code = kBadParameter)
{
    Require(value.has_value(), code);
    return *value;
}

template <typename Work>
J2KResult ResultOf(Work&& work) noexcept
{
    try {
        work();
        return kSuccess;
    } catch (const J2KError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    } catch (...) {
        return kUnexpectedFailure;
    }
}

} // namespace vorn::j2k
