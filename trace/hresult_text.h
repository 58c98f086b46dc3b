// HRESULTs by name, and the trace lines that report them. The texts are to be used at once.
#pragma once

#include "trace/trace.h"

#include <windows.h>

namespace vorn {

const char* GetHResultText(HRESULT hr);

const char* GetWinsockErrorText(int error);

// Returns hr.
HRESULT TraceHResultError(HRESULT hr, int line, const char* file);

// The same line, always with the thread column.
void TraceHResultErrorForced(HRESULT hr, int line, const char* file);

} // namespace vorn
