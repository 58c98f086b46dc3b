// Events, states and messages by name. The texts are to be used at once.
#pragma once

#include <windows.h>

namespace vorn {

const char* GetEventCodeName(long code);

// A graph event with its parameters, spelled out for those events whose parameters have a known form.
const char* GetEventText(long code, LONG_PTR first, LONG_PTR second);

const char* GetFilterStateName(int state);
const char* GetDvdDomainName(int domain);
const char* GetDllReasonName(DWORD reason);
const char* GetWindowMessageName(UINT message);

// The FD_ bits of a socket event, joined by " | ".
const char* GetSocketEventText(long mask);

} // namespace vorn
