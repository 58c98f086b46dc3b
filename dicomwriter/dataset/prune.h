#pragma once

#include "dicomwriter/dataset/data_set.h"

namespace vorn {

// Removes from a class's data set what is optional and empty: attributes of type 3, and whole user-optional modules.
void PruneDataSet(std::uint32_t dicomClass, const DataSet& dataSet);

} // namespace vorn
