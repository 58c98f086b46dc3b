// What the application's setting makes of a stream that does not fit DICOM's transfer syntaxes.
#pragma once

#include "VXDicWrt2.h"

namespace vorn {

using Compatibility = MPEG2DicomCompatibilityConstants;

// For a mismatch that cannot be forced away.
inline HRESULT MismatchResult(Compatibility compatibility)
{
    return compatibility == MPEG2DICOMCOMP_IGNORE ? S_OK : VXMM_E_DICOM_MPEG2_STREAM_INCOMPATIBLE;
}

} // namespace vorn
