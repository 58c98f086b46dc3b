// From a data set, which stays as it is, to a PS3.10 file.
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

void WriteDataSet(const Element& dataSet, const Sink& sink);
void Save(const Element& dataSet, const Path& path);

} // namespace vorn::dicom
