/*
 * Subclasses the frame around a property page so that WM_HELP opens the filter's help. One heap
 * record carries the name and kind: a window property owns it, and the subclass procedure receives
 * the same pointer as its data. Unhook ends both together, when the page asks for it or when the
 * frame is destroyed.
 */
#include "common/ui/help_subclass.h"

#include "common/ui/help.h"
#include "dshow/hresult.h"
#include "dshow/module.h"

#include <commctrl.h>
#include <cwchar>
#include <memory>

namespace vorn {

namespace {

struct HelpRecord {
    std::wstring name;
    HelpKind kind;
};

// The name of the window property that owns the record. Other modules of the family keep records of their own.
struct RecordProperty {
    // The module's instance makes the name differ between modules loaded in one process.
    RecordProperty() { std::swprintf(name, std::size(name), L"VORN help %p", ModuleInstance()); }

    wchar_t name[32];
};

LRESULT CALLBACK HelpSubclassWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

void Unhook(HWND frame)
{
    // The procedure goes first, because it reads the record. A second call does no harm: the
    // property is then gone, and deleting null does nothing.
    RemoveWindowSubclass(frame, HelpSubclassWndProc, 0);
    delete static_cast<HelpRecord*>(RemovePropW(frame, RecordProperty().name));
}

LRESULT CALLBACK HelpSubclassWndProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    if (message == WM_HELP) {
        ComGuard([&] {
            // A copy, because the page may be closed while a message is up.
            const HelpRecord record = *reinterpret_cast<const HelpRecord*>(data);
            AnswerHelpKey(record.name, record.kind);
            return S_OK;
        });
        return TRUE;
    }
    if (message == WM_NCDESTROY)
        Unhook(frame);
    return DefSubclassProc(frame, message, wParam, lParam);
}

} // namespace

HRESULT InstallHelpSubclass(HWND page, const std::wstring& name, HelpKind kind)
{
    const HWND frame = GetParent(page);
    // While a frame is hooked, a later page's name is not taken over; the first record stays until
    // it is removed.
    if (GetPropW(frame, RecordProperty().name))
        return S_OK;
    return ComGuard([&] {
        auto record = std::make_unique<HelpRecord>(HelpRecord{name, kind});
        if (!SetPropW(frame, RecordProperty().name, record.get()))
            return E_OUTOFMEMORY;
        // Ownership moves step by step. If SetPropW fails, the unique_ptr still frees the record;
        // after release the property alone holds it, so a failure here must go through Unhook.
        if (SetWindowSubclass(frame, HelpSubclassWndProc, 0, reinterpret_cast<DWORD_PTR>(record.release())))
            return S_OK;
        Unhook(frame);
        return E_OUTOFMEMORY;
    });
}

void RemoveHelpSubclass(HWND page)
{
    if (const HWND frame = GetParent(page))
        Unhook(frame);
}

} // namespace vorn
