// Every entry point that the binder knows, declared once. The dispatchers and their binding are derived from this list.
#pragma once

#include "dicomwriter/binder/dispatchers.h"

namespace vorn::dispatch {

// What a dispatcher with an error code for a result gives when its entry point is absent.
inline constexpr int32_t kNoKernel = -1482;
// Positive where the other two are negative, so the sign of a result does not tell whether an
// entry point is absent. The value also has to fit the result type, because Call casts it:
// V_DicomFindGetValue returns a uint16_t, in which 1485 arrives unchanged, while -356 would turn
// into 65180.
inline constexpr int32_t kNoDicom = 1485;
// Many rows below use a plain 0 and none of these constants. For a pointer result, as in
// V_DicomFindNextElement, Call gives null whatever the row says. An absent entry point then looks
// the same as one that found nothing, and only IsBound tells the two apart.
inline constexpr int32_t kNoCompression = -356;

// Entry points that other versions of the libraries may have; ours do not, and the writer calls none of them.
template <class Result, class... Rest>
using OnElement = Result VORN_CALL(VDicomDataSet*, VDicomElement*, Rest...);
// Written as the caller sees it, without the structure size that FillsBitmap adds right after the
// bitmap. V_InitBitmap is called with a bitmap and three integers; bound to version 15 it receives
// the structure, 168 and the three integers, with 176 for version 16 and 216 for later ones.
// Putting the size into the signature would pass it twice. With HandlesBitmap a bound entry point
// reports 1 in any case, so its own result never reaches the caller.
template <class... Rest>
using OnBitmap = int32_t VORN_CALL(VersionedBitmap*, Rest...);
// The list is an untyped pointer and is passed on unchanged; only a VersionedBitmap pointer is
// replaced. In V_GetBitmapListItem the bitmap comes last, so the library receives the list, the
// index, the structure and then its size. The bitmap also notes the version whose structure was
// filled.
template <class... Rest>
using OnList = int32_t VORN_CALL(void* bitmapList, Rest...);
using CreateBitmapSignature = OnBitmap<uint32_t, int32_t, int32_t, int32_t, int32_t, void*, int32_t, void*, size_t>;
using GetImageSignature = OnElement<int32_t, VersionedBitmap*, uint32_t, int32_t, int32_t, uint32_t, void*, void*>;
using FindGetValueSignature = OnElement<uint16_t, uint32_t, int32_t, uint32_t, void*, uint32_t>;

// The signature is that of the shipped header.
#define VORN_SHIPPED(name) Direct<decltype(::name)>

// ENTRY(name, library, first version that has it, absent-entry result, dispatcher)
// clang-format off
#define VORN_ENTRY_POINTS(ENTRY) \
    ENTRY(V_VersionInfo, Kernel, 16, kNoKernel, VORN_SHIPPED(V_VersionInfo)) \
    ENTRY(V_InitBitmap, Kernel, 15, kNoKernel, FillsBitmap<OnBitmap<int32_t, int32_t, int32_t>>) \
    ENTRY(V_CreateBitmap, Kernel, 15, kNoKernel, FillsBitmap<CreateBitmapSignature>) \
    ENTRY(V_AccessBitmap, Kernel, 15, kNoKernel, HandlesBitmap<OnBitmap<>>) \
    ENTRY(V_ReleaseBitmap, Kernel, 15, kNoKernel, HandlesBitmap<OnBitmap<>>) \
    ENTRY(V_FreeBitmap, Kernel, 15, kNoKernel, HandlesBitmap<OnBitmap<>>) \
    ENTRY(V_GetBitmapRow, Kernel, 15, kNoKernel, HandlesBitmap<OnBitmap<void*, int32_t, size_t>>) \
    ENTRY(V_IsGrayScaleBitmap, Kernel, 15, kNoKernel, ReadsBitmap<OnBitmap<>>) \
    ENTRY(V_PutBitmapColors, Kernel, 15, kNoKernel, ReadsBitmap<OnBitmap<int32_t, int32_t, const void*>>) \
    ENTRY(V_PutBitmapRowCol, Kernel, 15, kNoKernel, ReadsBitmap<OnBitmap<const void*, int32_t, int32_t, size_t>>) \
    ENTRY(V_GetBitmapListItem, Kernel, 15, kNoKernel, FillsBitmap<OnList<uint32_t, VersionedBitmap*>>) \
    ENTRY(V_GetBitmapListCount, Kernel, 15, kNoKernel, Direct<OnList<uint32_t*>>) \
    ENTRY(V_DestroyBitmapList, Kernel, 15, kNoKernel, Direct<OnList<>>) \
    ENTRY(V_DicomInitDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomInitDS)) \
    ENTRY(V_DicomFreeDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomFreeDS)) \
    ENTRY(V_DicomLoadDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomLoadDS)) \
    ENTRY(V_DicomSaveDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomSaveDS)) \
    ENTRY(V_DicomCopyDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomCopyDS)) \
    ENTRY(V_DicomGetInfoDS, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomGetInfoDS)) \
    ENTRY(V_DicomFreeValue, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomFreeValue)) \
    ENTRY(V_DicomDeleteModule, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomDeleteModule)) \
    ENTRY(V_DicomLoadContextGroup, Dicom, 15, kNoDicom, VORN_SHIPPED(V_DicomLoadContextGroup)) \
    ENTRY(V_DicomCreateDS, Dicom, 15, 0, VORN_SHIPPED(V_DicomCreateDS)) \
    ENTRY(V_DicomGetKeptFile, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetKeptFile)) \
    ENTRY(V_DicomFindTag, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindTag)) \
    ENTRY(V_DicomFindFirstElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindFirstElement)) \
    ENTRY(V_DicomGetFirstElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetFirstElement)) \
    ENTRY(V_DicomGetLastElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetLastElement)) \
    ENTRY(V_DicomGetNextElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetNextElement)) \
    ENTRY(V_DicomGetChildElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetChildElement)) \
    ENTRY(V_DicomInsertElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomInsertElement)) \
    ENTRY(V_DicomDeleteElement, Dicom, 15, 0, VORN_SHIPPED(V_DicomDeleteElement)) \
    ENTRY(V_DicomSetConvertValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetConvertValue)) \
    ENTRY(V_DicomSetStringValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetStringValue)) \
    ENTRY(V_DicomSetShortValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetShortValue)) \
    ENTRY(V_DicomSetLongValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetLongValue)) \
    ENTRY(V_DicomSetDoubleValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetDoubleValue)) \
    ENTRY(V_DicomSetDateTimeValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetDateTimeValue)) \
    ENTRY(V_DicomSetBinaryValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomSetBinaryValue)) \
    ENTRY(V_DicomInsertUncompressedFrame, Dicom, 15, 0, VORN_SHIPPED(V_DicomInsertUncompressedFrame)) \
    ENTRY(V_DicomGetCountValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetCountValue)) \
    ENTRY(V_DicomGetLongValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetLongValue)) \
    ENTRY(V_DicomGetConvertValue, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetConvertValue)) \
    ENTRY(V_DicomFindClassIOD, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindClassIOD)) \
    ENTRY(V_DicomFindIOD, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindIOD)) \
    ENTRY(V_DicomGetCountModuleIOD, Dicom, 15, 0, VORN_SHIPPED(V_DicomGetCountModuleIOD)) \
    ENTRY(V_DicomFindIndexModuleIOD, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindIndexModuleIOD)) \
    ENTRY(V_DicomFindModule, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindModule)) \
    ENTRY(V_DicomFindContextGroup, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindContextGroup)) \
    ENTRY(V_DicomFindCodedConcept, Dicom, 15, 0, VORN_SHIPPED(V_DicomFindCodedConcept)) \
    ENTRY(V_DicomInsertBinaryValue, Dicom, 15, 0, WithOffset) \
    ENTRY(V_DicomGetImage, Dicom, 15, kNoDicom, FillsBitmap<GetImageSignature>) \
    ENTRY(V_DicomFindGetValue, Dicom, 15, kNoDicom, Direct<FindGetValueSignature>) \
    ENTRY(V_DicomFindNextElement, Dicom, 15, 0, Direct<OnElement<VDicomElement*, int32_t>>) \
    ENTRY(V_DicomGetSignatureUID, Dicom, 15, 0, Direct<OnElement<const wchar_t*>>) \
    ENTRY(V_DicomGetDoubleValue, Dicom, 15, 0, Direct<OnElement<const double*, uint32_t, uint32_t>>) \
    ENTRY(V_DicomGetBinaryValue, Dicom, 15, 0, Direct<OnElement<int32_t, void*, uint32_t>>) \
    ENTRY(V_DicomGetBinaryValue2, Dicom, 19, 0, Direct<OnElement<int32_t, void*, uint32_t, uint32_t, uint32_t>>) \
    ENTRY(fltSaveBuffer, Compression, 15, kNoCompression, VORN_SHIPPED(fltSaveBuffer))
// clang-format on

// One dispatcher for each entry point, named like it.
struct EntryPoints {
#define VORN_DECLARE(name, library, firstVersion, absentResult, ...) __VA_ARGS__ name{absentResult};
    // Each row becomes one member that starts unbound, so adding a row is enough to declare a
    // dispatcher. V_DestroyBitmapList, for example, becomes Direct<OnList<>>
    // V_DestroyBitmapList{kNoKernel}. The dispatcher type comes last and is taken as variadic
    // arguments because its template arguments may contain commas, which the preprocessor would
    // otherwise split. The library and the first version play no part in this expansion. The
    // leading :: in VORN_SHIPPED makes decltype look up the library's function and not the member
    // of the same name.
    VORN_ENTRY_POINTS(VORN_DECLARE)
#undef VORN_DECLARE
};

} // namespace vorn::dispatch
