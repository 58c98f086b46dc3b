/*
 * Names media types, formats, time formats and classes by their GUIDs. NameIn searches a table by
 * value and leaves what it does not find to GetGuidName, which writes the registry form. Class
 * names are read from the registry instead, and both GetClsidName and GetClsidNameText end in
 * QueryClsidRegistryName.
 */
#include "common/trace/guid_names.h"

#include "common/registry/registry.h"
#include "common/system/text.h"
#include "dshow/fourcc.h"
#include "dshow/video_format.h"
#include "trace/code_names.h"
#include "trace/text_ring.h"

#include <dshow.h>

namespace vorn {

namespace {

struct GuidName {
    // A reference needs just an address, so the tables can be constexpr even for GUIDs whose
    // values are defined in a library.
    const GUID& guid;
    const char* text;
};

// MinGW's headers lack these two.
constexpr GUID MEDIATYPE_DTVCCData = {0xfb77e152, 0x53b2, 0x499c, {0xb4, 0x6b, 0x50, 0x9f, 0xc3, 0x3e, 0xdf, 0xd7}};
constexpr GUID MEDIATYPE_MSTVCaption = {0xb88b8a89, 0xb049, 0x4c80, {0xad, 0xcf, 0x58, 0x98, 0x98, 0x5e, 0x22, 0xc1}};

// clang-format off
#define NAMED(guid) {guid, #guid}

constexpr GuidName kMajorTypes[] = {
    NAMED(MEDIATYPE_Video), NAMED(MEDIATYPE_Audio), NAMED(MEDIATYPE_Text), NAMED(MEDIATYPE_Midi),
    NAMED(MEDIATYPE_Stream), NAMED(MEDIATYPE_Interleaved), NAMED(MEDIATYPE_File), NAMED(MEDIATYPE_ScriptCommand),
    NAMED(MEDIATYPE_AUXLine21Data), NAMED(MEDIATYPE_DTVCCData), NAMED(MEDIATYPE_MSTVCaption), NAMED(MEDIATYPE_VBI),
    NAMED(MEDIATYPE_Timecode), NAMED(MEDIATYPE_VQRT), NAMED(MEDIATYPE_URL_STREAM),
};

constexpr GuidName kFormatTypes[] = {
    NAMED(FORMAT_VideoInfo), NAMED(FORMAT_VideoInfo2), NAMED(FORMAT_WaveFormatEx), NAMED(FORMAT_MPEG2Video),
    NAMED(FORMAT_MPEG2Audio), NAMED(FORMAT_DVD_LPCMAudio), NAMED(FORMAT_DolbyAC3), NAMED(FORMAT_DvInfo),
    NAMED(FORMAT_None), NAMED(FORMAT_MPEGVideo), NAMED(FORMAT_VGRYVideoInfo), NAMED(FORMAT_MPEGStreams),
};
// clang-format on

constexpr GuidName kTimeFormats[] = {
    {TIME_FORMAT_MEDIA_TIME, "Time"},
    {TIME_FORMAT_FRAME, "Frame"},
    {TIME_FORMAT_BYTE, "Byte"},
    {TIME_FORMAT_SAMPLE, "Sample"},
    {TIME_FORMAT_FIELD, "Field"},
    {TIME_FORMAT_NONE, "None"},
    {TIME_FORMAT_ABSOLUTE_TIME, "Absolute time"},
};

constexpr CodeName kBitmapCompressions[] = {
    {BI_RGB, "RGB"},   {BI_RLE8, "RLE8"}, {BI_RLE4, "RLE4"}, {BI_BITFIELDS, "BITFIELDS"},
    {BI_JPEG, "JPEG"}, {BI_PNG, "PNG"},
};

// The registry form has 38 characters, and the terminator makes 39.
TextRing<4, 39> texts;

const char* NameIn(std::span<const GuidName> table, const GUID& guid)
{
    const auto row = std::ranges::find_if(table, [&](const GuidName& candidate) { return candidate.guid == guid; });
    return row != table.end() ? row->text : GetGuidName(guid);
}

} // namespace

const char* GetGuidName(const GUID& guid)
{
    if (guid == GUID_NULL)
        return "GUID_NULL";
    if (guid == MEDIASUBTYPE_UDPStream)
        return "MEDIASUBTYPE_UDPStream";
    return texts.Format("%ls", FormatGuidString(guid).c_str());
}

const char* GetMajorTypeName(const GUID& guid)
{
    return NameIn(kMajorTypes, guid);
}

const char* GetFormatTypeName(const GUID& guid)
{
    return NameIn(kFormatTypes, guid);
}

const char* GetTimeFormatName(const GUID* guid)
{
    return guid ? NameIn(kTimeFormats, *guid) : "(NULL)";
}

const char* GetSubtypeCompressionName(const GUID& guid)
{
    // Rebuilding the subtype from its own Data1 shows whether it is a FOURCC subtype at all; if
    // not, Data1 says nothing about a compression.
    if (guid != FourCcSubtype(guid.Data1))
        return GetGuidName(guid);
    const CodeName* row = FindCodeName(guid.Data1, kBitmapCompressions);
    // Data1 has no terminator, so the precision stops the read after four bytes. 0x32315659 lies
    // in memory as Y, V, 1, 2 and gives "0x32315659 (YV12)".
    return row ? row->text : texts.Format("0x%08lX (%4.4s)", guid.Data1, reinterpret_cast<const char*>(&guid.Data1));
}

bool GetClsidName(const CLSID& clsid, wchar_t* output, int length)
{
    return QueryClsidRegistryName(FormatGuidString(clsid).c_str(), output, length);
}

bool QueryClsidRegistryName(const wchar_t* clsidText, wchar_t* output, int length)
{
    std::wstring name;
    // The length is checked first, as the terminator alone needs room for one character. On
    // failure the output is left as it was.
    if (length <= 0 ||
        FAILED(RegReadString(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + clsidText).c_str(), nullptr, name)))
        return false;
    // copy writes no terminator but returns how many characters it wrote, which is where the
    // terminator goes: with a length of 4, "Filter" becomes "Fil".
    output[name.copy(output, length - 1)] = L'\0';
    return true;
}

const wchar_t* GetClsidNameText(const wchar_t* clsidText)
{
    static TextRing<4, MAX_PATH, wchar_t> names;
    // The buffer is filled in place, so the length passed below must match the size given to the
    // ring.
    wchar_t* name = names.Next();
    return QueryClsidRegistryName(clsidText, name, MAX_PATH) ? name : nullptr;
}

} // namespace vorn
