// The one export of VFQZRU.DLL: the JPEG encoder, for the frames of a DICOM object.
#include "codecs/jpeg/jpeg.h"
#include "companions/include/vorn_companions.h"
#include "companions/stay_loaded.h"

#include <cstring>

int32_t VORN_CALL fltSaveBuffer(const void* bits, const tagBITMAPINFOHEADER* header, void* output, uint32_t* size,
                                int32_t quality, uint32_t flags, int32_t format, void* reserved1, uint32_t reserved2)
{
    using namespace vorn::jpeg;
    vorn::StayLoaded();
    if (!header)
        return kBadArgument;
    BitmapHeader bitmap;
    std::memcpy(static_cast<void*>(&bitmap), header, sizeof bitmap);

    // A frame is one image: of two fields, a viewer would show only the first.
    return JpegEncodeMemory(bits, &bitmap, output, size, quality, flags & ~kEncodeTwoFields, format, reserved1,
                            static_cast<int>(reserved2));
}
