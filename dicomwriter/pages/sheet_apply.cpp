/*
 * Subclasses the window that holds a page, so that its PSN_APPLY notice calls the page's Apply.
 * The constructor installs the hook and the destructor removes it.
 */
#include "dicomwriter/pages/sheet_apply.h"

#include <commctrl.h>

namespace vorn {

namespace {

// The subclass's identifier is the page.
LRESULT CALLBACK ApplyOnNotice(HWND holder, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR page, DWORD_PTR)
{
    // Any result but S_OK keeps the sheet open, even S_FALSE, with which the compression page
    // refuses a quality.
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == UINT(PSN_APPLY) &&
        reinterpret_cast<IPropertyPage*>(page)->Apply() != S_OK)
        return PSNRET_INVALID;
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(holder, ApplyOnNotice, page);
    return DefSubclassProc(holder, message, wParam, lParam);
}

} // namespace

SheetApply::SheetApply(HWND holder, IPropertyPage& page) : m_holder(holder), m_page(page)
{
    SetWindowSubclass(m_holder, ApplyOnNotice, reinterpret_cast<UINT_PTR>(&m_page), 0);
}

SheetApply::~SheetApply()
{
    RemoveWindowSubclass(m_holder, ApplyOnNotice, reinterpret_cast<UINT_PTR>(&m_page));
}

} // namespace vorn
