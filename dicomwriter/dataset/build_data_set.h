#pragma once

#include "dicomwriter/automation/writer_settings.h"
#include "dicomwriter/dataset/identifiers.h"

namespace vorn {

// Fills a new data set for video with all but its pixels: from the template file, or else for the storage class.
// False when the template cannot be loaded.
bool BuildDataSet(const DataSet& dataSet, const WriterSettings& settings, Identifiers& identifiers);

} // namespace vorn
