// How the writer tells the user and the developer that something went wrong.
#pragma once

#include "common/system/text.h"
#include "trace/system/seams.h"

#include <string>

namespace vorn {

inline constexpr wchar_t kErrorTitle[] = L"VORN DICOM Writer (2.0) Error";

inline void ShowError(const wchar_t* text)
{
    ShowMessageBox(nullptr, text, kErrorTitle, MB_ICONWARNING | MB_TASKMODAL);
}

inline void LogError(const std::wstring& text)
{
    DebuggerOutput(ToNarrow(L"\n" + std::wstring(kErrorTitle) + L": " + text, CP_ACP).c_str());
}

} // namespace vorn
