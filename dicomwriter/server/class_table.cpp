/*
 * Lists the COM classes that the DLL creates and registers: the writer filter and its three
 * property pages. The constants build on one another, from media types to pin, filter setup and
 * class entry, and g_Templates hands the result to the DLL's exports.
 */
#include "dicomwriter/server/class_table.h"

#include "common/ui/about_page.h"
#include "dicomwriter/filter/writer.h"
#include "dicomwriter/pages/compression_page.h"
#include "dicomwriter/pages/writer_page.h"

namespace vorn {
namespace {

constexpr wchar_t kWriterName[] = L"VORN DICOM Writer (2.0)";

// No graph builder picks a filter of this merit by itself.
constexpr DWORD kMerit = 0x200000;

constexpr GUID kIsoStream = FourCcSubtype("VISO");

// GUID_NULL as the subtype stands for video of every subtype. Streams are registered for the three
// named subtypes only.
const REGPINTYPES kInputTypes[] = {
    {&MEDIATYPE_Video, &GUID_NULL},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_PROGRAM},
    {&MEDIATYPE_Stream, &MEDIASUBTYPE_MPEG2_TRANSPORT},
    {&MEDIATYPE_Stream, &kIsoStream},
};

// The pin is a single, required input: bZero and bMany are both FALSE. The cast is there because
// strName is not a pointer to const.
const REGFILTERPINS kPins[] = {{
    .strName = const_cast<LPWSTR>(L"Input"),
    .bRendered = FALSE,
    .bOutput = FALSE,
    .bZero = FALSE,
    .bMany = FALSE,
    .clsConnectsToFilter = &GUID_NULL,
    .strConnectsToPin = L"Output",
    .nMediaTypes = std::size(kInputTypes),
    .lpMediaType = kInputTypes,
}};

const AMOVIESETUP_FILTER kWriterSetup{CLSID_DICOMWrt, kWriterName, kMerit, kPins};

// Only the writer's entry carries a filter setup; the pages are plain COM classes.
const CFactoryTemplate kClasses[] = {
    {kWriterName, CLSID_DICOMWrt, CreateInstance<CDICOMWrt>, &kWriterSetup},
    {L"VORN DICOM Writer (2.0) Property Page", CLSID_DICOMWrtPropertyPage, CreateInstance<CDICOMWrtProperties>},
    {L"VORN DICOM Writer (2.0) Compression Property Page", CLSID_DICOMWrtCompressionPage,
     CreateInstance<CVornEncoderPropertyPage>},
    {L"VORN DICOM Writer (2.0) About Property Page", CLSID_DICOMWrtAboutPage, CreateInstance<CAboutProperties>},
};

} // namespace

// A const object at namespace scope would be private to this file; the extern declaration in the
// header makes it visible to the exports.
const ClassTable g_Templates = kClasses;

} // namespace vorn
