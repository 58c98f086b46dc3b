// Passing failures up as HRESULTs, and keeping exceptions from crossing a COM boundary.
#pragma once

#include "trace/trace.h"

#include <windows.h>

#include <concepts>
#include <new>

// While tracing is on, each failure passed on leaves a line with its file and line: the first is where it began.
#define RETURN_IF_FAILED(expression)                                                                                   \
    do {                                                                                                               \
        if (const HRESULT failure_ = (expression); FAILED(failure_)) {                                                 \
            ::vorn::TraceFailure(__LINE__, __FILE__, #expression, failure_);                                           \
            return failure_;                                                                                           \
        }                                                                                                              \
    } while (false)

namespace vorn {

inline void TraceFailure(int line, const char* file, const char* expression, HRESULT failure)
{
    if (IsTracing())
        TraceFileLine(line, file, "%s failed: %s", expression, GetHResultTextIfTracing(failure));
}

// The result of `body`, or of the exception that it throws.
template <std::invocable Body>
HRESULT ComGuard(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Answers through a caller's out-parameter.
template <class T, std::convertible_to<T> Value>
HRESULT StoreResult(T* out, const Value& value)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

} // namespace vorn
