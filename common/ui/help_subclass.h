// Makes F1 anywhere in a property frame open the help of the page's filter.
#pragma once

#include "common/ui/topic_names.h"

#include <windows.h>

namespace vorn {

// Hooks the page's parent, unless that is hooked already. The frame belongs to the host: its user data is not touched,
// and its own subclasses may come and go in any order.
HRESULT InstallHelpSubclass(HWND page, const std::wstring& name, HelpKind kind);
void RemoveHelpSubclass(HWND page);

} // namespace vorn
