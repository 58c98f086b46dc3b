/*
 * Drives the DICOM writer filter through IDispatch, as a script would, and compares the answers
 * with direct calls on its interfaces. LateBinding looks a member up by name, turns the arguments
 * round into the order DISPPARAMS wants and returns the member's own error code in place of
 * DISP_E_EXCEPTION, so the tables here list arguments in the order of declaration. The tests cover
 * interface identity, each listed member's answer on a new writer, settings passed through memory,
 * wide handles, property puts, pin queries, refusals and property pages.
 */
#include "common/system/text.h"
#include "dshow/video_format.h"
#include "tests/dicomwriter/automation/late_binding.h"
#include "tests/dicomwriter/automation/linked_writer.h"

#include <uuids.h>

namespace vorn::test {
namespace {

using Dispatch = LinkedWriter;

TEST_F(Dispatch, EveryFormHasItsOwnLayoutAndTheOneIdentity)
{
    // An id alone does not tell the forms apart: 13 is DicomDSPtr in one and DicomDS in another.
    // Looking the name up shows that each interface answers from its own description, and the
    // IID_IDispatch row shows which one a script gets by default.
    const struct {
        IID iid;
        const wchar_t* member;
        DISPID id;
    } kForms[] = {
        {IID_IDispatch, L"SetDicomDSPtr", 14},      {IID_IVXDicWrt, L"DicomDSPtr", 13},
        {IID_IVXDicWrt1, L"ResetToDefaults", 12},   {IID_IVXDicWrt2, L"SetDicomDS", 14},
        {IID_IVXDicWrtOld3, L"RasterVersion", 15},  {IID_IVXDicWrtOld4, L"DicomDS", 13},
        {IID_IVQMCommon1, L"OutSamplesPerSec", 28}, {IID_IVQMCommon, L"InputPinStreamSubType", 31},
    };
    for (const auto& [iid, member, id] : kForms) {
        const ComPtr<IDispatch> form = m_writer.object.As<IDispatch>(iid);
        ASSERT_TRUE(form) << member;
        EXPECT_EQ(LateBinding(form).IdOf(member), id) << member;
        // COM requires that asking for IUnknown gives the same pointer whichever interface is
        // asked.
        EXPECT_EQ(form.As<IUnknown>(), m_writer.object);
    }

    // A getter of the wrong width would reach into the second word.
    LONG words[] = {-1, -1};
    // The getter is handed two words and may fill only the first: 0 for no data set, with the -1
    // after it untouched.
    EXPECT_EQ(m_writer.object.As<IVXDicWrt2>()->get_DicomDS(words), S_OK);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], -1);
    EXPECT_EQ(Get(m_writer.object.As<IVXDicWrtOld3>(), &IVXDicWrtOld3::get_RasterVersion),
              Get(m_writer.properties, &IVXDicWrt::get_RasterVersion));
    EXPECT_EQ(GetText(m_writer.object.As<IVQAVBase>(), &IVQAVBase::GetFilterName), L"VORN DICOM Writer Filter (2.0)");
}

// Each member through IDispatch on a new writer, in the order of the tables. A member that the type library placed
// wrongly answers for its neighbour.
TEST_F(Dispatch, EveryMemberAnswersByName)
{
    // Read by a direct call first, so the rows below compare the answer by name with the real
    // number instead of a fixed one.
    const std::wstring raster = std::to_wstring(Get(m_writer.properties, &IVXDicWrt::get_RasterVersion));
    // The VARIANTs in the table own nothing, so this string has to outlive the loop.
    // ExportSettings writes the file and ImportSettings reads it back, which fixes the order of
    // those two rows.
    const Variant file((m_scratch / "exported.xml").native());
    // Zero serves both as the index of the first pin and as an empty handle or FALSE in the
    // SetDicomDS rows.
    const Variant pin(0L);
    // The rows share one writer and run from top to bottom, so a row that changed a setting would
    // alter what later rows read. The value matters just for getters that succeed; its default
    // lets the other rows leave it out.
    const struct {
        ComPtr<IDispatch> form;
        const wchar_t* member;
        WORD kind;
        std::vector<VARIANT> arguments;
        HRESULT result;
        std::wstring value{};
    } kMembers[] = {
        {m_writer.properties, L"DICOMTemplateFile", DISPATCH_PROPERTYGET, {}, S_OK, L""},
        {m_writer.properties, L"OutputFileName", DISPATCH_PROPERTYGET, {}, S_OK, L""},
        {m_writer.properties, L"InputPinStreamingState", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.properties, L"DicomDSv14", DISPATCH_PROPERTYGET, {}, E_NOTIMPL},
        {m_writer.properties, L"DefaultDICOMClass", DISPATCH_PROPERTYGET, {}, S_OK, L"65535"},
        {m_writer.properties, L"CompressionFormat", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.properties, L"CompressionQuality", DISPATCH_PROPERTYGET, {}, E_INVALIDARG},
        {m_writer.properties, L"SetDicomDSv14", DISPATCH_METHOD, {pin, pin, pin, pin}, E_NOTIMPL},
        {m_writer.properties, L"LockDicomDS", DISPATCH_METHOD, {Variant(1)}, S_OK}, // a script sees no S_FALSE
        {m_writer.properties, L"IsMPEG2Stream", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.properties, L"MPEG2DicomCompatibilityOption", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.properties, L"ResetToDefaults", DISPATCH_METHOD, {}, S_OK},
        {m_writer.properties, L"DicomDSPtr", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.properties, L"SetDicomDSPtr", DISPATCH_METHOD, {pin, pin, Variant(1), pin}, S_OK},
        {m_writer.properties, L"RasterVersion", DISPATCH_PROPERTYGET, {}, S_OK, raster},
        {m_writer.object.As<IVXDicWrt2>(), L"DicomDS", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.object.As<IVXDicWrtOld3>(), L"RasterVersion", DISPATCH_PROPERTYGET, {}, S_OK, raster},
        {m_writer.object.As<IVXDicWrtOld4>(), L"SetDicomDS", DISPATCH_METHOD, {pin, pin, Variant(1), pin}, S_OK},

        {m_writer.common, L"FilterName", DISPATCH_PROPERTYGET, {}, S_OK, L"VORN DICOM Writer Filter (2.0)"},
        {m_writer.common, L"ExportSettings", DISPATCH_METHOD, {file}, S_OK},
        {m_writer.common, L"ImportSettings", DISPATCH_METHOD, {file}, S_OK},
        {m_writer.common, L"CommitSettings", DISPATCH_METHOD, {}, S_OK},
        {m_writer.common, L"LoadSettings", DISPATCH_METHOD, {}, S_OK},
        {m_writer.common, L"FilterState", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.common, L"InputPinsCount", DISPATCH_PROPERTYGET, {}, S_OK, L"1"},
        {m_writer.common, L"OutputPinsCount", DISPATCH_PROPERTYGET, {}, S_OK, L"0"},
        {m_writer.common, L"InputPinName", DISPATCH_PROPERTYGET, {pin}, S_OK, L"Input"},
        {m_writer.common, L"OutputPinName", DISPATCH_PROPERTYGET, {pin}, E_UNEXPECTED},
        {m_writer.common, L"IsVORNInputPinConnected", DISPATCH_PROPERTYGET, {pin}, S_OK, L"0"},
        {m_writer.common, L"IsVORNOutputPinConnected", DISPATCH_PROPERTYGET, {pin}, E_UNEXPECTED},
        {m_writer.common, L"InputPinStreamType", DISPATCH_PROPERTYGET, {pin}, S_OK, L"1"},
        {m_writer.common, L"OutputPinStreamType", DISPATCH_PROPERTYGET, {pin}, E_NOTIMPL},
        {m_writer.common, L"InWidth", DISPATCH_PROPERTYGET, {pin}, S_OK, L"-1"},
        {m_writer.common, L"InHeight", DISPATCH_PROPERTYGET, {pin}, S_OK, L"-1"},
        {m_writer.common, L"OutWidth", DISPATCH_PROPERTYGET, {pin}, E_UNEXPECTED},
        {m_writer.common, L"OutHeight", DISPATCH_PROPERTYGET, {pin}, E_UNEXPECTED},
        {m_writer.common, L"InBits", DISPATCH_PROPERTYGET, {pin}, S_OK, L"-1"},
        {m_writer.common, L"OutBits", DISPATCH_PROPERTYGET, {pin}, E_UNEXPECTED},
        {m_writer.common, L"InChannels", DISPATCH_PROPERTYGET, {pin}, E_NOTIMPL},
        {m_writer.common, L"OutSamplesPerSec", DISPATCH_PROPERTYGET, {pin}, E_NOTIMPL},
        {m_writer.common, L"InputPinStreamSubType", DISPATCH_PROPERTYGET, {pin}, E_NOTIMPL},
    };
    // Called directly, the method tells that there was nothing to lock; the row for the same
    // member expects S_OK through Invoke.
    EXPECT_EQ(m_writer.properties->LockDicomDS(1), S_FALSE) << "no data set to lock";
    for (const auto& [form, member, kind, arguments, result, value] : kMembers) {
        Variant answer;
        // Invoke is used rather than LateBinding::Get, which throws on a failure, because many
        // rows expect an error code.
        EXPECT_EQ(LateBinding(form).Invoke(member, kind, arguments, &answer), result) << ToNarrow(member);
        // Answers of different types are turned into text in place, so that one column of strings
        // can hold numbers and names alike.
        if (result == S_OK && kind == DISPATCH_PROPERTYGET) {
            Check(VariantChangeType(answer.Get(), answer.Get(), 0, VT_BSTR));
            EXPECT_EQ(std::wstring_view(answer.bstrVal), value) << ToNarrow(member);
        }
    }
}

TEST_F(Dispatch, TheRecordCrossesByNameToo)
{
    // As a script passes a buffer: by reference, to its first byte.
    const LateBinding common(m_writer.common);
    LONG size = 0;
    VARIANT noBuffer{};
    // The pointer stays null: without a buffer, the call just reports the size needed.
    noBuffer.vt = VT_BYREF | VT_I1;
    VARIANT sizeOut{};
    sizeOut.vt = VT_BYREF | VT_I4;
    sizeOut.plVal = &size;
    ASSERT_EQ(common.Invoke(L"WriteToMemory", DISPATCH_METHOD, {noBuffer, sizeOut}), S_OK);
    EXPECT_EQ(size, 40);

    Check(m_writer.properties->put_OutputFileName(L"\u00E9.dcm"));
    std::string record(size + 10, '\0');
    VARIANT buffer{};
    buffer.vt = VT_BYREF | VT_I1;
    buffer.pcVal = record.data();
    ASSERT_EQ(common.Invoke(L"WriteToMemory", DISPATCH_METHOD, {buffer, sizeOut}), S_OK);
    EXPECT_EQ(size, 50);

    // Read into a writer whose record is as long: no further is read.
    const WriterInterfaces other;
    // "x.dcm" also has five characters, which makes this writer's record 50 bytes too.
    // LoadFromMemory is given no length, so the match matters.
    Check(other.properties->put_OutputFileName(L"x.dcm"));
    ASSERT_EQ(LateBinding(other.common).Invoke(L"LoadFromMemory", DISPATCH_METHOD, {buffer}), S_OK);
    EXPECT_EQ(GetText(other.properties, &IVXDicWrt::get_OutputFileName), L"\u00E9.dcm");
}

TEST_F(Dispatch, AHandleIsNeverCutTo32Bits)
{
    // Handed over with its Pixel Data and not copied, a data set is not looked into before the start.
    constexpr LONG kNarrow = 0x1000;
    // The low 32 bits of this value are all zero, so a cut anywhere on the way would show up as 0.
    // The shift needs a build with 64-bit pointers.
    constexpr LONG_PTR kWide = LONG_PTR{1} << 40;
    const ComPtr<IVXDicWrtOld4> old = m_writer.object.As<IVXDicWrtOld4>();
    ASSERT_EQ(old->SetDicomDS(kNarrow, kNarrow, FALSE, FALSE), S_OK);
    // A handle that fits in a LONG passes through the older interface unchanged.
    EXPECT_EQ(Get(old, &IVXDicWrtOld4::get_DicomDS), kNarrow);

    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(kWide, kNarrow, FALSE, FALSE), S_OK);
    EXPECT_EQ(LateBinding(m_writer.properties).Get(L"DicomDSPtr"), std::to_wstring(kWide));
    LONG handle = 0;
    // The older getter has just 32 bits to answer with, so it must report an overflow instead of
    // returning part of the handle.
    EXPECT_EQ(old->get_DicomDS(&handle), DISP_E_OVERFLOW);
}

TEST_F(Dispatch, PropertiesArePutAndGotByName)
{
    const LateBinding writer(m_writer.properties);
    // The order counts: a new writer has format 0 and answers E_INVALIDARG for CompressionQuality,
    // so format 3 is put before the quality. The values are all strings, which Invoke has to
    // convert, "7" to a number for example. The small letters of outputfilename check that names
    // are matched without regard to case.
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"DICOMTemplateFile", MakeTemplate(L"\u00E9.dcm")},
        {L"outputfilename", L"C:\\\u65E5.dcm"},
        {L"DefaultDICOMClass", L"7"},
        {L"CompressionFormat", L"3"},
        {L"CompressionQuality", L"40"},
        {L"MPEG2DicomCompatibilityOption", L"2"},
    };
    for (const auto& [name, value] : values) {
        EXPECT_EQ(writer.Put(name, Variant(value)), S_OK) << name;
        EXPECT_EQ(writer.Get(name), value);
    }
    // The quality of 40 was accepted with this same format, so it is the value 1 that is refused
    // here.
    EXPECT_EQ(writer.Put(L"CompressionQuality", Variant(1)), E_INVALIDARG);
    EXPECT_EQ(writer.Invoke(L"ResetToDefaults", DISPATCH_METHOD, {}), S_OK);
    // The loop had put 7, so reading 65535 proves that the reset took effect.
    EXPECT_EQ(writer.Get(L"DefaultDICOMClass"), L"65535");

    // Scripts pass their variables by reference.
    Variant variable(L"by reference");
    VARIANT reference{};
    reference.vt = VT_BYREF | VT_VARIANT;
    // The reference points at the variable itself, which must live until the call is over; the
    // writer has to look through it to reach the string.
    reference.pvarVal = variable.Get();
    EXPECT_EQ(writer.Invoke(L"OutputFileName", DISPATCH_PROPERTYPUT, {reference}), S_OK);
    EXPECT_EQ(writer.Get(L"OutputFileName"), L"by reference");
}

TEST_F(Dispatch, TheCommonInterfaceDescribesThePin)
{
    const LateBinding common(m_writer.common);
    const Variant first(0L);
    // Before a connection the size reads as -1 and the call still succeeds; the same members are
    // read again once the pin is connected.
    EXPECT_EQ(common.Get(L"InWidth", {first}), L"-1");
    EXPECT_EQ(common.Get(L"IsVORNInputPinConnected", {first}), L"0");

    // The height is negative, as in a top-down bitmap, and must come back with its sign.
    Connect(VideoType(MEDIASUBTYPE_RGB24, 6, -5, 24));
    // The -1 for a connected pin is automation's TRUE turned into text.
    const std::pair<const wchar_t*, const wchar_t*> kOfThePin[] = {
        {L"InputPinName", L"Input"},   {L"IsVORNInputPinConnected", L"-1"},
        {L"InputPinStreamType", L"1"}, {L"InWidth", L"6"},
        {L"InHeight", L"-5"},          {L"InBits", L"24"},
    };
    Variant ignored;
    for (const auto& [name, value] : kOfThePin) {
        EXPECT_EQ(common.Get(name, {first}), value);
        // There is one input pin, so index 1 is already out of range for each of these members.
        EXPECT_EQ(common.Invoke(name, DISPATCH_PROPERTYGET, {Variant(1)}, &ignored), E_INVALIDARG) << name;
    }
    // These are strings joined, not numbers added: one input pin, no output pin and state 0 read
    // "1", "0" and "0".
    EXPECT_EQ(common.Get(L"InputPinsCount") + common.Get(L"OutputPinsCount") + common.Get(L"FilterState"), L"100");
    EXPECT_EQ(common.Invoke(L"OutWidth", DISPATCH_PROPERTYGET, {first}, &ignored), E_UNEXPECTED);
    EXPECT_EQ(common.Invoke(L"InputAspectRatioX", DISPATCH_PROPERTYGET, {first}, &ignored), E_NOTIMPL);

    Connect(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM));
    // An MPEG-2 program stream carries no picture size in this media type, so the width fails
    // although the pin is connected, unlike the -1 given before a connection.
    EXPECT_EQ(common.Invoke(L"InWidth", DISPATCH_PROPERTYGET, {first}, &ignored), E_FAIL);
}

TEST_F(Dispatch, RefusesWhatTheLibraryDoesNotDescribe)
{
    ComPtr<ITypeInfo> type;
    // The codec interface has no description in the type library, so even index 0 finds nothing.
    // The writer's own interface has one at index 0 and none at index 1.
    EXPECT_EQ(m_writer.codec->GetTypeInfo(0, 0, &type), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(m_writer.properties->GetTypeInfo(1, 0, &type), TYPE_E_ELEMENTNOTFOUND);
    DISPPARAMS none{};
    // Invoke's interface argument is reserved and must be IID_NULL. The two calls differ in that
    // argument alone: the first is turned down for it, the second gets as far as the arguments and
    // fails because a put without a value has none.
    EXPECT_EQ(m_writer.properties->Invoke(2, IID_IUnknown, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(m_writer.properties->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYPUT, &none, nullptr, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
}

TEST_F(Dispatch, TheWriterNamesItsClassItsOutputAndItsPages)
{
    CLSID clsid{};
    ASSERT_EQ(m_writer.persist->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_DICOMWrt);

    const auto pages = [&] {
        CAUUID list{};
        Check(m_writer.object.As<ISpecifyPropertyPages>()->GetPages(&list));
        // The caller owns the array that GetPages allocates. The owner frees it on leaving, after
        // the vector returned below has copied the ids.
        const TaskMemory<GUID> owner(list.pElems);
        return std::vector<GUID>(list.pElems, list.pElems + list.cElems);
    };
    // The order is part of the check, and the page of file names must stay first, since the
    // comparison below skips the first entry.
    const std::vector<GUID> all = {CLSID_DICOMWrtPropertyPage, CLSID_DICOMWrtCompressionPage, CLSID_DICOMWrtAboutPage};
    EXPECT_EQ(pages(), all);
    // An application that saves its data set itself has no use for the page of file names.
    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(0x1000, 0x1000, FALSE, FALSE), S_OK);
    EXPECT_EQ(pages(), std::vector(all.begin() + 1, all.end()));
    // Handing over empty handles takes the data set away again, and the first page returns.
    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(0, 0, FALSE, FALSE), S_OK);
    EXPECT_EQ(pages(), all);

    const auto sink = m_writer.object.As<IFileSinkFilter>();
    Check(sink->SetFileName(L"C:\\out.dcm", nullptr));
    // GetCurFile reports the file name together with the media type of the connected pin, so both
    // are set up before it is asked.
    Connect(VideoType(MEDIASUBTYPE_RGB24, 6, 5, 24));
    TaskMemory<wchar_t> name;
    CMediaType type;
    ASSERT_EQ(sink->GetCurFile(&name, &type), S_OK);
    EXPECT_STREQ(name.Get(), L"C:\\out.dcm");
    EXPECT_EQ(type.subtype, MEDIASUBTYPE_RGB24);
    EXPECT_EQ(GetBitmapInfoHeader(type)->biWidth, 6);
}

} // namespace
} // namespace vorn::test
