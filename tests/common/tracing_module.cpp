// A DLL with its own copy of the trace code, for the tests of the shared trace file.
#include "trace/trace.h"
#include "trace/trace_logger_holder.h"

#include <cwchar>

extern "C" {

__declspec(dllexport) void TraceTo(const wchar_t* path)
{
    std::wcscpy(vorn::TracePath, path);
    vorn::TraceFlags |= vorn::TRACEF_ON | vorn::TRACEF_FILE;
}

__declspec(dllexport) void TraceLine(const char* text)
{
    vorn::TraceFormat("\n%s", text);
}

__declspec(dllexport) void PrepareToUnload()
{
    vorn::TraceModuleUnload();
}

// For rundll32, whose process then ends with the flush timer running.
__declspec(dllexport) void TraceAndExitW(HWND, HINSTANCE, const wchar_t* path, int)
{
    TraceTo(path);
    TraceLine("last words");
    ExitProcess(0);
}
}
