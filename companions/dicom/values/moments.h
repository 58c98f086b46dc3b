// Dates and times in the forms of DA, TM and DT (PS3.5 6.2). What is no moment of the calendar is refused.
#pragma once

#include "companions/dicom/standard/vr.h"

#include <string>

namespace vorn::dicom {

// From month/day/year and the clock form, or from the VR's own form.
std::string FormatMoment(Vr vr, const std::string& text);

std::string FormatMoment(Vr vr, const VDicomDateTime& moment);

} // namespace vorn::dicom
