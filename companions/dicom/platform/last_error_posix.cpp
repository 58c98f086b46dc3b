#include "companions/dicom/platform/last_error.h"

namespace vorn::dicom {

void LeaveLastError(VDicomResult /*result*/) noexcept {}

} // namespace vorn::dicom
