#include "dshow/video_format.h"
#include "tests/dicomwriter/automation/late_binding.h"
#include "tests/dicomwriter/automation/linked_writer.h"

#include <uuids.h>

namespace vorn::test {
namespace {

using Dispatch = LinkedWriter;

TEST_F(Dispatch, EveryFormHasItsOwnLayoutAndTheOneIdentity)
{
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
        EXPECT_EQ(form.As<IUnknown>(), m_writer.object);
    }

    // A getter of the wrong width would reach into the second word.
    LONG words[] = {-1, -1};
    EXPECT_EQ(m_writer.object.As<IVXDicWrt2>()->get_DicomDS(words), S_OK);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], -1);
    EXPECT_EQ(Get(m_writer.object.As<IVXDicWrtOld3>(), &IVXDicWrtOld3::get_RasterVersion),
              Get(m_writer.properties, &IVXDicWrt::get_RasterVersion));
    EXPECT_EQ(GetText(m_writer.object.As<IVQAVBase>(), &IVQAVBase::GetFilterName), L"VORN DICOM Writer Filter (2.0)");
}

TEST_F(Dispatch, AHandleIsNeverCutTo32Bits)
{
    // Handed over with its Pixel Data and not copied, a data set is not looked into before the start.
    constexpr LONG kNarrow = 0x1000;
    constexpr LONG_PTR kWide = LONG_PTR{1} << 40;
    const ComPtr<IVXDicWrtOld4> old = m_writer.object.As<IVXDicWrtOld4>();
    ASSERT_EQ(old->SetDicomDS(kNarrow, kNarrow, FALSE, FALSE), S_OK);
    EXPECT_EQ(Get(old, &IVXDicWrtOld4::get_DicomDS), kNarrow);

    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(kWide, kNarrow, FALSE, FALSE), S_OK);
    EXPECT_EQ(LateBinding(m_writer.properties).Get(L"DicomDSPtr"), std::to_wstring(kWide));
    LONG handle = 0;
    EXPECT_EQ(old->get_DicomDS(&handle), DISP_E_OVERFLOW);
}

TEST_F(Dispatch, PropertiesArePutAndGotByName)
{
    const LateBinding writer(m_writer.properties);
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
    EXPECT_EQ(writer.Put(L"CompressionQuality", Variant(1)), E_INVALIDARG);
    EXPECT_EQ(writer.Invoke(L"ResetToDefaults", DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(writer.Get(L"DefaultDICOMClass"), L"65535");

    // Scripts pass their variables by reference.
    Variant variable(L"by reference");
    VARIANT reference{};
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = variable.Get();
    EXPECT_EQ(writer.Invoke(L"OutputFileName", DISPATCH_PROPERTYPUT, {reference}), S_OK);
    EXPECT_EQ(writer.Get(L"OutputFileName"), L"by reference");
}

TEST_F(Dispatch, TheCommonInterfaceDescribesThePin)
{
    const LateBinding common(m_writer.common);
    const Variant first(0L);
    EXPECT_EQ(common.Get(L"InWidth", {first}), L"-1");
    EXPECT_EQ(common.Get(L"IsVORNInputPinConnected", {first}), L"0");

    Connect(VideoType(MEDIASUBTYPE_RGB24, 6, -5, 24));
    const std::pair<const wchar_t*, const wchar_t*> kOfThePin[] = {
        {L"InputPinName", L"Input"},   {L"IsVORNInputPinConnected", L"-1"},
        {L"InputPinStreamType", L"1"}, {L"InWidth", L"6"},
        {L"InHeight", L"-5"},          {L"InBits", L"24"},
    };
    Variant ignored;
    for (const auto& [name, value] : kOfThePin) {
        EXPECT_EQ(common.Get(name, {first}), value);
        EXPECT_EQ(common.Invoke(name, DISPATCH_PROPERTYGET, {Variant(1)}, &ignored), E_INVALIDARG) << name;
    }
    EXPECT_EQ(common.Get(L"InputPinsCount") + common.Get(L"OutputPinsCount") + common.Get(L"FilterState"), L"100");
    EXPECT_EQ(common.Invoke(L"OutWidth", DISPATCH_PROPERTYGET, {first}, &ignored), E_UNEXPECTED);
    EXPECT_EQ(common.Invoke(L"InputAspectRatioX", DISPATCH_PROPERTYGET, {first}, &ignored), E_NOTIMPL);

    Connect(CMediaType(MEDIATYPE_Stream, MEDIASUBTYPE_MPEG2_PROGRAM));
    EXPECT_EQ(common.Invoke(L"InWidth", DISPATCH_PROPERTYGET, {first}, &ignored), E_FAIL);
}

TEST_F(Dispatch, RefusesWhatTheLibraryDoesNotDescribe)
{
    ComPtr<ITypeInfo> type;
    EXPECT_EQ(m_writer.codec->GetTypeInfo(0, 0, &type), TYPE_E_ELEMENTNOTFOUND);
    EXPECT_EQ(m_writer.properties->GetTypeInfo(1, 0, &type), TYPE_E_ELEMENTNOTFOUND);
    DISPPARAMS none{};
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
        const TaskMemory<GUID> owner(list.pElems);
        return std::vector<GUID>(list.pElems, list.pElems + list.cElems);
    };
    const std::vector<GUID> all = {CLSID_DICOMWrtPropertyPage, CLSID_DICOMWrtCompressionPage, CLSID_DICOMWrtAboutPage};
    EXPECT_EQ(pages(), all);
    // An application that saves its data set itself has no use for the page of file names.
    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(0x1000, 0x1000, FALSE, FALSE), S_OK);
    EXPECT_EQ(pages(), std::vector(all.begin() + 1, all.end()));
    ASSERT_EQ(m_writer.properties->SetDicomDSPtr(0, 0, FALSE, FALSE), S_OK);
    EXPECT_EQ(pages(), all);

    const auto sink = m_writer.object.As<IFileSinkFilter>();
    Check(sink->SetFileName(L"C:\\out.dcm", nullptr));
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
