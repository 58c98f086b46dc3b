// Finds and shows a filter's help by its display name: on line, else in the installed help folders.
#pragma once

#include "common/ui/topic_names.h"

#include <ocidl.h>

namespace vorn {

enum class HelpResult {
    Shown = 0,
    NotFound = -1,
    NameTooLong = -2,
    Unusable = -3, // the name, or the registry's list of help folders
};

// Before it answers NotFound, it tells the user which files it looked for.
HelpResult ShowFilterHelp(const std::wstring& name, HelpKind kind);
HelpResult ShowOnlineHelp(const std::wstring& name, HelpKind kind);

// The answer to F1: ShowFilterHelp, and a message when that fails.
void AnswerHelpKey(const std::wstring& name, HelpKind kind);

// Names the filter's help file in a page's information, which makes the frame offer its Help button.
HRESULT GetFilterHelpFile(PROPPAGEINFO& info, const std::wstring& name);

} // namespace vorn
