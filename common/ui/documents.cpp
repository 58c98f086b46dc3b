/*
 * Passes files and web addresses to the Windows shell, and help topics to the HTML Help viewer.
 * OpenWebAddress checks the scheme before it relies on OpenDocument, and PercentEncode prepares
 * the text that callers build into such addresses.
 */
#include "common/ui/documents.h"

#include "common/system/text.h"
#include "trace/system/seams.h"

#include <htmlhelp.h>

namespace vorn {

namespace {

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view start)
{
    // A text shorter than the start is compared whole, and so does not match.
    return EqualsIgnoringCase(text.substr(0, start.size()), start);
}

} // namespace

bool OpenDocument(const std::wstring& path)
{
    constexpr std::size_t kShortestPath = 4;
    // ShellExecute reports success by a value above 32.
    constexpr INT_PTR kLastShellError = 32;
    return path.size() >= kShortestPath &&
           INT_PTR(ShellExecuteOpen(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) > kLastShellError;
}

bool OpenWebAddress(const std::wstring& address)
{
    return (StartsWithIgnoringCase(address, L"http://") || StartsWithIgnoringCase(address, L"https://")) &&
           OpenDocument(address);
}

std::wstring PercentEncode(std::wstring_view text)
{
    constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~()";
    constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
    std::wstring encoded;
    // The bytes are unsigned so that those from 0x80 up give valid indexes after the shift: "é" is
    // C3 A9 in UTF-8 and becomes "%C3%A9".
    for (const unsigned char byte : ToNarrow(text)) {
        if (kPlain.find(char(byte)) != kPlain.npos)
            encoded += byte;
        else
            encoded += {L'%', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
    }
    return encoded;
}

bool ShowHtmlHelp(const std::wstring& topic)
{
    // Loaded only when help is asked for, and never freed, because its window outlives the call.
    static const HMODULE viewer = LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // The static handle keeps a failed load too, so later calls answer false without another try.
    void* const entry = viewer ? reinterpret_cast<void*>(GetProcAddress(viewer, "HtmlHelpW")) : nullptr;
    return entry &&
           reinterpret_cast<decltype(&HtmlHelpW)>(entry)(GetDesktopWindow(), topic.c_str(), HH_DISPLAY_TOPIC, 0);
}

} // namespace vorn
