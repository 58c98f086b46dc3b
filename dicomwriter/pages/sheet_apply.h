// Makes OK work in a frame that is a plain property sheet and never calls IPropertyPage::Apply, as Wine's is.
#pragma once

#include <ocidl.h>

namespace vorn {

// While it lives, the page is applied whenever the window that holds it gets PSN_APPLY. Other frames send no such
// notice, and one that does both finds the page clean the second time.
class SheetApply {
public:
    SheetApply(HWND holder, IPropertyPage& page);
    ~SheetApply();
    SheetApply(const SheetApply&) = delete;
    SheetApply& operator=(const SheetApply&) = delete;

private:
    const HWND m_holder;
    IPropertyPage& m_page;
};

} // namespace vorn
