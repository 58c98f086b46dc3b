// Native frames in Pixel Data.
#pragma once

#include "companions/dicom/model/element.h"

namespace vorn::dicom {

// Inserts a frame of the size that the data set describes, before the frame with the index or else at the end. Its rows
// may be padded to four bytes, as those of a bitmap are; they are stored without that padding.
void InsertNativeFrame(Element& pixelData, ByteView bits, std::optional<uint32_t> index);

} // namespace vorn::dicom
