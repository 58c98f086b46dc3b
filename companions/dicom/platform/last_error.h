// Where a call of the C interface that answers only success or failure leaves its reason.
#pragma once

#include "companions/include/vorn_companions.h"

namespace vorn::dicom {

// In the thread's last error on Windows, as the system's own calls do; elsewhere nowhere.
void LeaveLastError(VDicomResult result) noexcept;

} // namespace vorn::dicom
