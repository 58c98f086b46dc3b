// Makes the media types of uncompressed video that a filter offers at its output.
#pragma once

#include "common/media/pixel_format.h"

namespace vorn {

// Fills a type whose format type is FORMAT_VideoInfo or FORMAT_VideoInfo2, with colour masks or a default palette. The
// size is cut to the format's sampling multiples.
HRESULT BuildVideoMediaType(CMediaType& type, REFGUID subtype, LONG width, LONG height, REFERENCE_TIME frameTime,
                            PixelFormatCode code);

// Has the output show pictures in the shape of the input's, a VIDEOINFOHEADER2: by the same aspect ratio where the
// output can state one, else by a larger frame.
HRESULT ApplyInputAspect(CMediaType& output, const AM_MEDIA_TYPE& input);

} // namespace vorn
