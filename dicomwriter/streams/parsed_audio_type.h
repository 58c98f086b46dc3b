// The platform's form of the media type that the portable audio parser builds.
#pragma once

#include "dicomwriter/streams/parsers/audio/audio_media_type.h"
#include "dshow/media_type.h"

namespace vorn {

HRESULT MakeAudioMediaType(const AudioMediaType& parsed, CMediaType& type);

} // namespace vorn
