#include "trace/system/seams.h"

#include "common/system/text.h"

namespace vorn {

HINSTANCE ShellExecuteOpenA(HWND owner, const char* verb, const char* file, const char* parameters, const char* folder,
                            int show)
{
    return ShellExecuteOpen(owner, verb ? ToWide(verb, CP_ACP).c_str() : nullptr,
                            file ? ToWide(file, CP_ACP).c_str() : nullptr,
                            parameters ? ToWide(parameters, CP_ACP).c_str() : nullptr,
                            folder ? ToWide(folder, CP_ACP).c_str() : nullptr, show);
}

} // namespace vorn
