#include "companions/dicom/platform/last_error.h"

#include <windows.h>

namespace vorn::dicom {

void LeaveLastError(VDicomResult result) noexcept
{
    switch (result) {
    case V_DICOM_ERROR_MEMORY:
        return SetLastError(ERROR_OUTOFMEMORY);
    case V_DICOM_ERROR_OPEN:
        return SetLastError(ERROR_OPEN_FAILED);
    case V_DICOM_ERROR_READ:
        return SetLastError(ERROR_READ_FAULT);
    // A write that failed: as a rule, the disk is full.
    case V_DICOM_ERROR_WRITE:
        return SetLastError(ERROR_DISK_FULL);
    case V_DICOM_ERROR_TOO_LONG:
        return SetLastError(ERROR_FILE_TOO_LARGE);
    default:
        return SetLastError(ERROR_INVALID_PARAMETER);
    }
}

} // namespace vorn::dicom
