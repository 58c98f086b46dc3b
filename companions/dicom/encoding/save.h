// From a data set, which stays as it is, to a PS3.10 file.
#pragma once

#include "companions/dicom/model/element.h"

#include <optional>

namespace vorn::dicom {

void WriteDataSet(const Element& dataSet, const Sink& sink);
// A failed save keeps the temporary file that holds the pixel data, if there is one, until a save succeeds.
void Save(const Element& dataSet, const Path& path);
std::optional<Path> KeptFileOf(const Element& dataSet);

} // namespace vorn::dicom
