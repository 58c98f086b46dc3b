// Watches the message boxes, opened documents and debugger output of the code linked into the test program.
#pragma once

#include "trace/system/seams.h"
#include "trace/trace.h"

#include <mutex>
#include <string>
#include <vector>

namespace vorn::test {

// One at a time. While it lives nothing is really shown or opened; it also puts TraceFlags back when it ends.
class SystemSpy {
public:
    struct Box {
        std::wstring text;
        std::wstring caption;
        UINT type;
    };

    std::vector<Box> boxes;
    std::vector<std::wstring> opened;
    std::string debugger;

    int answer = IDOK; // to every box
    bool shellSucceeds = true;

    SystemSpy()
    {
        current = this;
        seam::messageBox = [](HWND, const wchar_t* text, const wchar_t* caption, UINT type) {
            const std::scoped_lock lock(current->m_guard);
            current->boxes.push_back({text, caption, type});
            return current->answer;
        };
        seam::shellExecute = [](HWND, const wchar_t*, const wchar_t* file, const wchar_t*, const wchar_t*, int) {
            constexpr INT_PTR kSuccess = 33;
            const std::scoped_lock lock(current->m_guard);
            current->opened.emplace_back(file);
            return HINSTANCE(current->shellSucceeds ? kSuccess : SE_ERR_NOASSOC);
        };
        seam::debuggerOutput = [](const char* text) {
            const std::scoped_lock lock(current->m_guard);
            current->debugger += text;
        };
    }

    ~SystemSpy()
    {
        seam::messageBox = m_messageBox;
        seam::shellExecute = m_shellExecute;
        seam::debuggerOutput = m_debuggerOutput;
        TraceFlags = m_traceFlags;
    }

    // Sends the ordinary trace calls to "debugger" too.
    void WatchTrace(std::uint32_t columns = 0) { TraceFlags |= TRACEF_ON | TRACEF_DEBUGGER | columns; }

private:
    static inline SystemSpy* current = nullptr;

    std::mutex m_guard;
    decltype(seam::messageBox) m_messageBox = seam::messageBox;
    decltype(seam::shellExecute) m_shellExecute = seam::shellExecute;
    decltype(seam::debuggerOutput) m_debuggerOutput = seam::debuggerOutput;
    std::uint32_t m_traceFlags = TraceFlags;
};

} // namespace vorn::test
