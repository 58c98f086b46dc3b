// The file that a recording goes to: making sure of it before, and saving to it after.
#pragma once

#include "dicomwriter/automation/writer_settings.h"
#include "dicomwriter/dataset/data_set.h"

#include <optional>

namespace vorn {

// Whether the output can be written. A file that is not there yet is tried by making it, and is not left behind.
bool IsOutputWritable(const WriterSettings& settings);

// Asks the user whether a temporary file shall take the place of an output that cannot be written.
std::optional<std::wstring> OfferTemporaryOutput(const std::wstring& refusedName);

// Replaces the output in one step, also when it is the template. When it cannot be replaced, the recording is kept in a
// temporary file beside it. A failure is VXMM_E_DICOM_SAVE_FAILED, as a rule plus the library's code.
HRESULT SaveRecording(const DataSet& dataSet, const WriterSettings& settings);

} // namespace vorn
