// From a PS3.10 file to a data set, which is then in explicit VR little endian whatever the file was in.
#pragma once

#include "companions/dicom/encoding/byte_reader.h"
#include "companions/dicom/model/element.h"

namespace vorn::dicom {

std::unique_ptr<Element> ReadDataSet(ByteReader& input);
std::unique_ptr<Element> Load(const Path& path);

} // namespace vorn::dicom
