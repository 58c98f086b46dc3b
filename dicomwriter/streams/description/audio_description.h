// Tests a stream's audio against what DICOM allows beside its video, and describes it in the Cine module (PS3.3
// C.7.6.5).
#pragma once

#include "dicomwriter/dataset/data_set.h"
#include "dicomwriter/streams/compatibility.h"
#include "dicomwriter/streams/parsers/audio/audio_format.h"

#include <optional>

namespace vorn {

// One audio stream.
struct AudioChannel {
    std::int32_t number;
    const wchar_t* mode; // "MONO", "STEREO" or empty
    int conceptIndex = 0;
};

struct CodedConcept {
    const wchar_t* contextGroup;
    const wchar_t* scheme;
    const wchar_t* codeValue;
};

// The codes for a channel's source, from 0 (voice) to 5.
std::optional<CodedConcept> GetCodedConcept(int index);

// Replaces the description. After a failure there is none.
bool WriteAudioChannelCodes(const DataSet& dataSet, std::span<const AudioChannel> channels);
bool WriteCodedConcept(const DataSet& dataSet, VDicomElement& item, const VDicomCodedConcept& code);

// The audio beside MPEG-2 video. VFW_E_TYPE_NOT_ACCEPTED when it does not fit, whatever the application's setting.
HRESULT DescribeMpeg2StreamAudio(const DataSet& dataSet, std::span<const AudioFormat> formats);

// The audio beside H.264 video. With `settledByEncoder`, AC-3 and AAC pass at any rate and with any channels.
HRESULT DescribeH264StreamAudio(const DataSet& dataSet, std::span<const AudioFormat> formats,
                                Compatibility compatibility, bool settledByEncoder);

} // namespace vorn
