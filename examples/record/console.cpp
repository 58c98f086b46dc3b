#include "examples/record/console.h"

#include "VXDicWrt2.h"

#include <io.h>
#include <vfwmsgs.h>

#include <atomic>
#include <filesystem>
#include <iomanip>
#include <iostream>

namespace record {
namespace {

std::atomic<bool> interrupted = false;

struct Reason {
    HRESULT hr;
    const char* text;
};

constexpr Reason kReasons[] = {
    {S_FALSE, "the writer refused it"},
    {VXMM_S_TEMPLATE_NOT_OPENED, "the file cannot be opened"},
    {VXMM_S_TEMPLATE_NOT_DICOM, "it is not a DICOM file"},
    {VXMM_E_DICOM_MODULE_MISSING, "the writer's libraries were not found; run install.cmd"},
    {VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE,
     "DICOM does not allow this stream; --compatibility ignore stores it anyway"},
    {REGDB_E_CLASSNOTREG, "it is not registered; run install.cmd"},
    {E_OUTOFMEMORY, "there is no more room, in memory, on the disk or in the 4 GB of uncompressed DICOM pixel data"},
    {VFW_E_CANNOT_CONNECT, "no filter here converts it to a format that the writer takes"},
    {VFW_E_INVALID_FILE_FORMAT, "the input is damaged or cut short"},
};

std::string SystemText(HRESULT hr)
{
    wchar_t text[256] = L"";
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, hr, 0, text, std::size(text),
                   nullptr);
    const std::string sentence = Utf8(text);
    return sentence.empty() ? "a filter reported an error" : sentence.substr(0, sentence.find_last_not_of(".\r\n") + 1);
}

std::string Describe(HRESULT hr)
{
    for (const Reason& reason : kReasons) {
        if (reason.hr == hr)
            return reason.text;
    }
    constexpr HRESULT kLibraryCodeBits = 0xFFF;
    return (hr & ~kLibraryCodeBits) == VXMM_E_DICOM_SAVE_FAILED ? "the file could not be saved" : SystemText(hr);
}

LRESULT CALLBACK DeclineMessageBox(int code, WPARAM wParam, LPARAM lParam)
{
    constexpr int kTextControl = 0xFFFF;
    const auto& call = *reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    wchar_t text[1024];
    if (code == HC_ACTION && call.message == WM_INITDIALOG &&
        GetDlgItemTextW(call.hwnd, kTextControl, text, std::size(text)) > 0) {
        const std::wstring message = text;
        std::cerr << "writer: " << Utf8(message.substr(0, message.find(L'\n'))) << '\n';
        EndDialog(call.hwnd, IDNO);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

void SetUpConsole()
{
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCtrlHandler([](DWORD) -> BOOL { return interrupted = true; }, TRUE);
}

bool Interrupted()
{
    return interrupted;
}

void Check(HRESULT hr, const std::string& what)
{
    if (FAILED(hr))
        Require(hr, what);
}

void Require(HRESULT hr, const std::string& what)
{
    if (hr == S_OK)
        return;
    std::ostringstream text;
    text << what << ": " << Describe(hr);
    if (FAILED(hr))
        text << " (0x" << std::hex << std::uppercase << hr << ')';
    throw std::runtime_error(text.str());
}

void ShowProgress(const std::string& text)
{
    constexpr int kLineLength = 60;
    if (_isatty(_fileno(stderr)))
        std::cerr << std::left << std::setw(kLineLength) << text << '\r';
    else if (!text.empty())
        std::cerr << text << '\n';
}

void Unattended(const std::function<void()>& work)
{
    const std::unique_ptr<std::remove_pointer_t<HHOOK>, decltype(&UnhookWindowsHookEx)> hook(
        SetWindowsHookExW(WH_CALLWNDPROCRET, DeclineMessageBox, nullptr, GetCurrentThreadId()), UnhookWindowsHookEx);
    work();
}

std::string Utf8(const std::wstring& text)
{
    const std::u8string bytes = std::filesystem::path(text).u8string();
    return {bytes.begin(), bytes.end()};
}

std::string SizeText(std::uint64_t bytes)
{
    const bool large = bytes >= 1'000'000;
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << static_cast<double>(bytes) / (large ? 1e6 : 1e3)
         << (large ? " MB" : " kB");
    return text.str();
}

} // namespace record
