// The checks on file names that an application hands to the writer. They tell the user what they find wrong.
#pragma once

#include <windows.h>

namespace vorn {

// A null name fits.
bool TemplateNameFits(const wchar_t* name);
bool OutputNameFits(const wchar_t* name);

// S_OK, VXMM_S_TEMPLATE_NOT_OPENED or VXMM_S_TEMPLATE_NOT_DICOM.
HRESULT CheckTemplateFile(const wchar_t* name);

} // namespace vorn
