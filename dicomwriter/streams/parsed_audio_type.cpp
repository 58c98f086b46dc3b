/*
 * Turns the portable parser's audio type into a DirectShow media type; on E_OUTOFMEMORY `type` has
 * already lost its old value.
 */
#include "dicomwriter/streams/parsed_audio_type.h"

#include "dshow/fourcc.h"

namespace vorn {

HRESULT MakeAudioMediaType(const AudioMediaType& parsed, CMediaType& type)
{
    type = CMediaType(MEDIATYPE_Audio, FourCcSubtype(parsed.subtype));
    type.SetFormatType(FORMAT_WaveFormatEx);
    type.SetTemporalCompression(false);
    type.bFixedSizeSamples = TRUE;
    return type.SetFormat(parsed.formatBlock.data(), parsed.formatBlock.size()) ? S_OK : E_OUTOFMEMORY;
}

} // namespace vorn
