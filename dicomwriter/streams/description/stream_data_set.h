// The data set that a stream is recorded into.
#pragma once

#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/streams/parsers/stream_kind.h"

namespace vorn {

// Loads the built-in template of one of the four classes that can hold a stream.
bool LoadTemplateResource(const DataSet& dataSet, std::int32_t dicomClass);

// Describes the stream as far as its kind tells, and makes encapsulated Pixel Data. Returns the item for the stream's
// bytes, or null.
VDicomElement* SetupStreamDataSet(const DataSet& dataSet, StreamKind kind, int rows, int columns, double frameTime);

} // namespace vorn
