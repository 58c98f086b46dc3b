// The attributes of a data set that the writer makes from nothing.
#pragma once

#include "dicomwriter/dataset/identifiers.h"

namespace vorn {

// A stand-in patient, study and device, new UIDs, the next serial number and today's date. Without `insertMissing`,
// only the UIDs are added to what the data set has.
void SetDefaultAttributes(const DataSet& dataSet, bool insertMissing, Identifiers& identifiers);

// Date and Time of Secondary Capture become the present moment, in UTC.
void SetCaptureTime(const DataSet& dataSet);

} // namespace vorn
