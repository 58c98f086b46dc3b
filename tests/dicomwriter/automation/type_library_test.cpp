// The type library that the shipped DLL carries, read back by the system's own type-library reader.
#include "common/system/text.h"
#include "tests/dicomwriter/automation/linked_writer.h"

#include <gmock/gmock.h>

#include <map>

namespace vorn::test {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pair;

// Tells apart the entries that share an id: a property's getter and setter have the same id and
// name and differ only in this.
enum class Kind {
    Get,
    Put,
    Method
};

// One entry of an interface's table, in table order.
struct Member {
    // The number late-bound clients call by. It need not match the place in the table, as
    // RasterVersion has 15 even where it is the first member an interface adds.
    DISPID id;
    std::wstring name;
    Kind kind;
    std::wstring help;

    // Lets the matchers compare whole entries, so a changed help text fails as surely as a changed
    // id.
    auto operator<=>(const Member&) const = default;
};

// Found by the test library when a comparison fails; without it an entry would be printed as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Member& member)
{
    return out << member.id << ' ' << ToNarrow(member.name) << ' ' << int(member.kind) << " \"" << ToNarrow(member.help)
               << '"';
}

// These 18 entries are a contract with compiled clients, which call by place, and with scripts,
// which call by id. A new member may not be put between them. The texts are compared letter by
// letter, so the wording, including InputFileName for the template, has to stay as the library has
// it.
const Member kFirstForm[] = {
    {1, L"DICOMTemplateFile", Kind::Get, L"property InputFileName"},
    {1, L"DICOMTemplateFile", Kind::Put, L"property InputFileName"},
    {2, L"OutputFileName", Kind::Get, L"property OutputFileName"},
    {2, L"OutputFileName", Kind::Put, L"property OutputFileName"},
    {3, L"InputPinStreamingState", Kind::Get, L"property InputPinStreamingState"},
    {4, L"DicomDSv14", Kind::Get, L"property DicomDSv14 - not available anymore"},
    {5, L"DefaultDICOMClass", Kind::Get, L"property DefaultDICOMClass"},
    {5, L"DefaultDICOMClass", Kind::Put, L"property DefaultDICOMClass"},
    {6, L"CompressionFormat", Kind::Get, L"property CompressionFormat"},
    {6, L"CompressionFormat", Kind::Put, L"property CompressionFormat"},
    {7, L"CompressionQuality", Kind::Get, L"property CompressionQuality"},
    {7, L"CompressionQuality", Kind::Put, L"property CompressionQuality"},
    {8, L"SetDicomDSv14", Kind::Method, L"method SetDicomDSv14 - not available anymore"},
    {9, L"LockDicomDS", Kind::Method, L"method LockDicomDS"},
    {10, L"IsMPEG2Stream", Kind::Get, L"property IsMPEG2Stream"},
    {11, L"MPEG2DicomCompatibilityOption", Kind::Get, L"property MPEG2DicomCompatibilityOption"},
    {11, L"MPEG2DicomCompatibilityOption", Kind::Put, L"property MPEG2DicomCompatibilityOption"},
    {12, L"ResetToDefaults", Kind::Method, L"method ResetToDefaults"},
};

// This and the next two stand alone because several interfaces below add them in different
// combinations.
const Member kRasterVersion = {15, L"RasterVersion", Kind::Get, L"Get the version of the VORNSUITE Raster toolkit"};
const Member kDicomDS = {13, L"DicomDS", Kind::Get, L"property DicomDS"};
const Member kSetDicomDS = {14, L"SetDicomDS", Kind::Method, L"method SetDicomDS"};

// Ids 1 to 28 in table order, here with one entry to an id since no property can be set. The
// spelling of the help texts is part of the comparison.
const Member kCommonFirstForm[] = {
    {1, L"FilterName", Kind::Get, L"property FilterName, returns the name of this filter"},
    {2, L"ExportSettings", Kind::Method, L"method ExportSettings, write filter settings to INI file"},
    {3, L"ImportSettings", Kind::Method, L"method ImportSettings, read filter settings form INI file"},
    {4, L"LoadSettings", Kind::Method, L"method LoadSettings, read filter settings from registry"},
    {5, L"CommitSettings", Kind::Method, L"method CommitSettings, write filter settings to registry"},
    {6, L"LoadFromMemory", Kind::Method, L"method LoadFromMemory, read filter settings from memory buffer"},
    {7, L"WriteToMemory", Kind::Method, L"method WriteToMemory, write filter settings to memory buffer"},
    {8, L"FilterState", Kind::Get, L"property FilterState, return the current filter state"},
    {9, L"InputPinsCount", Kind::Get, L"property InputPinsCount, number of input pins on this filter"},
    {10, L"OutputPinsCount", Kind::Get, L"property OutputPinsCount, number of output pins on this filter"},
    {11, L"InputPinName", Kind::Get, L"property InputPinName, return the name of the specified input pin"},
    {12, L"OutputPinName", Kind::Get, L"property OutputPinName, return the name of the specified output pin"},
    {13, L"IsVORNInputPinConnected", Kind::Get, L"property IsVORNInputPinConnected, check input pin connection state"},
    {14, L"IsVORNOutputPinConnected", Kind::Get,
     L"property IsVORNOutputPinConnected, check output pin connection state"},
    {15, L"InputPinStreamType", Kind::Get, L"property InputPinStreamType, check the type handled by this input pin"},
    {16, L"OutputPinStreamType", Kind::Get, L"property OutputPinStreamType, check the type handled by this Output pin"},
    {17, L"InWidth", Kind::Get, L"property InWidth, return input width for the specified input pin (video only)"},
    {18, L"InHeight", Kind::Get, L"property InHeight, return input height for the specified input pin (video only)"},
    {19, L"OutWidth", Kind::Get, L"property OutWidth, return output width for the specified output pin (video only)"},
    {20, L"OutHeight", Kind::Get,
     L"property OutHeight, return output height for the specified output pin (video only)"},
    {21, L"InBits", Kind::Get, L"property InBits, number of pits per pixel from the specified input pin (video only)"},
    {22, L"OutBits", Kind::Get,
     L"property OutBits, number of pits per pixel from the specified output pin (video only)"},
    {23, L"InChannels", Kind::Get,
     L"property InChannels, number of channels from the specified input pin (audio only)"},
    {24, L"OutChannels", Kind::Get,
     L"property OutChannels, number of channels from the specified output pin (audio only)"},
    {25, L"InBitsPerSample", Kind::Get, L"property InBitsPerSample, number of pits per audio sample (audio only)"},
    {26, L"OutBitsPerSample", Kind::Get, L"property OutBitsPerSample, number of pits per audio sample (audio only)"},
    {27, L"InSamplesPerSec", Kind::Get,
     L"property InSamplesPerSec, Samples Per Second from the specified input pin (audio only)"},
    {28, L"OutSamplesPerSec", Kind::Get,
     L"property OutSamplesPerSec, Samples Per Second from the specified output pin (audio only)"},
};

// The later interface continues the numbering at 29, so ids stay unique through the whole chain.
const Member kCommon[] = {
    {29, L"InputAspectRatioX", Kind::Get,
     L"property InputAspectRatioX, the X (width) part of the aspect ratio for the passed input pin"},
    {30, L"InputAspectRatioY", Kind::Get,
     L"property InputAspectRatioY, the Y (height) part of the aspect ratio for the passed input pin"},
    {31, L"InputPinStreamSubType", Kind::Get,
     L"property InputPinStreamSubType, the stream subtype for the passed input pin"},
};

// What the library should say of one interface. The base is given by name and has its own row if
// it belongs to this library.
struct Description {
    IID iid;
    const wchar_t* name;
    const wchar_t* help;
    const wchar_t* base;
    // True when the interface can be called both through its table and by name through IDispatch.
    // False also means that the two other flags checked with it must be absent.
    bool dual;
    std::vector<Member> members; // its own, after those of its base
};

// The four later writer interfaces all extend IVXDicWrt1 directly, not one another, so their added
// members begin at the same place in the table. Ids 13 and 14 therefore name different members:
// DicomDS and SetDicomDS in the older ones, DicomDSPtr and SetDicomDSPtr in IVXDicWrt. A client
// must ask for the interface it was built against.
const Description kInterfaces[] = {
    {IID_IVXDicWrt1,
     L"IVXDicWrt1",
     L"VORN IVXDicWrt1 (2.0) interface - deprecated",
     L"IDispatch",
     true,
     {std::begin(kFirstForm), std::end(kFirstForm)}},
    {IID_IVXDicWrt2,
     L"IVXDicWrt2",
     L"VORN IVXDicWrt2 (2.0) interface - deprecated",
     L"IVXDicWrt1",
     true,
     {kDicomDS, kSetDicomDS}},
    {IID_IVXDicWrtOld3,
     L"IVXDicWrtOld3",
     L"VORN IVXDicWrt (2.0) interface - deprecated",
     L"IVXDicWrt1",
     true,
     {kRasterVersion}},
    {IID_IVXDicWrtOld4,
     L"IVXDicWrtOld4",
     L"VORN IVXDicWrtOld4 (2.0) deprecated because it is not suitable for x64",
     L"IVXDicWrt1",
     true,
     {kDicomDS, kSetDicomDS, kRasterVersion}},
    {IID_IVXDicWrt,
     L"IVXDicWrt",
     L"VORN IVXDicWrt2 (2.0) interface",
     L"IVXDicWrt1",
     true,
     {{13, L"DicomDSPtr", Kind::Get, L"property DicomDSPtr"},
      {14, L"SetDicomDSPtr", Kind::Method, L"method SetDicomDSPtr"},
      kRasterVersion}},
    {IID_IVQMCommon1,
     L"IVQMCommon1",
     L"",
     L"IDispatch",
     false,
     {std::begin(kCommonFirstForm), std::end(kCommonFirstForm)}},
    {IID_IVQMCommon, L"IVQMCommon", L"", L"IVQMCommon1", false, {std::begin(kCommon), std::end(kCommon)}},
};

// Reads the library out of the built DLL. REGKIND_NONE keeps the load from registering it, so the
// test leaves the machine's registry as it was.
ComPtr<ITypeLib> ShippedLibrary()
{
    ComPtr<ITypeLib> library;
    Check(LoadTypeLibEx((Path(VORN_DIST_DIR) / "VXDicWrt2.dll").c_str(), REGKIND_NONE, &library));
    return library;
}

// With the default id the answer describes the type itself, otherwise the member with that id. The
// two texts belong to the caller, and the wrappers free them after the copies are made.
std::pair<std::wstring, std::wstring> NameAndHelp(ITypeInfo& type, MEMBERID id = MEMBERID_NIL)
{
    Bstr name;
    Bstr help;
    Check(type.GetDocumentation(id, &name, &help, nullptr, nullptr));
    return {std::wstring(name.View()), std::wstring(help.View())};
}

WORD Flags(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    Check(type.GetTypeAttr(&attributes));
    // Copied out first, because the attributes belong to the type and are gone once released.
    const WORD flags = attributes->wTypeFlags;
    type.ReleaseTypeAttr(attributes);
    return flags;
}

// The table part of a dual interface, or the interface itself.
ComPtr<ITypeInfo> TablePart(const ComPtr<ITypeInfo>& type)
{
    // The system hands out a dual interface as its dispatch half, which lists inherited members as
    // well and names IDispatch as its base. The table half has only the interface's own members
    // and its real base, which is what the tests compare.
    TYPEATTR* attributes = nullptr;
    Check(type->GetTypeAttr(&attributes));
    const TYPEKIND kind = attributes->typekind;
    type->ReleaseTypeAttr(attributes);
    // An interface that is not dual has no second half and is returned as it came.
    if (kind != TKIND_DISPATCH)
        return type;
    HREFTYPE table = 0;
    ComPtr<ITypeInfo> part;
    // The index -1 is the documented way from one half of a dual interface to the other.
    Check(type->GetRefTypeOfImplType(-1, &table));
    Check(type->GetRefTypeInfo(table, &part));
    return part;
}

// Expects the table half of an interface, as TablePart gives it. The library may list functions in
// any order, so they are sorted by their place in the table before they are returned.
std::vector<Member> OwnMembers(ITypeInfo& type)
{
    TYPEATTR* attributes = nullptr;
    Check(type.GetTypeAttr(&attributes));
    const WORD count = attributes->cFuncs;
    type.ReleaseTypeAttr(attributes);

    // The key is the offset in the table and not the id: a getter and a setter share an id, and
    // one would overwrite the other.
    std::map<SHORT, Member> byPlace;
    for (UINT index = 0; index < count; ++index) {
        FUNCDESC* function = nullptr;
        Check(type.GetFuncDesc(index, &function));
        // Anything that is neither a plain getter nor a plain setter counts as a method, including
        // a setter by reference, which would then fail the comparison.
        const Kind kind = function->invkind == INVOKE_PROPERTYGET   ? Kind::Get
                          : function->invkind == INVOKE_PROPERTYPUT ? Kind::Put
                                                                    : Kind::Method;
        // The id leads to the name and help text. For a property both of its entries get the same
        // texts.
        const auto [name, help] = NameAndHelp(type, function->memid);
        byPlace[function->oVft] = {function->memid, name, kind, help};
        // Comes after the last use of the description, whose memory it gives back.
        type.ReleaseFuncDesc(function);
    }
    std::vector<Member> members;
    // A map runs through its keys in rising order, so this is the order of the table.
    for (auto& [place, member] : byPlace)
        members.push_back(member);
    return members;
}

// Entry 0 of an interface's implemented types is the interface it extends. Given the dispatch half
// of a dual interface, this would say IDispatch even for those that extend IVXDicWrt1.
std::wstring BaseName(ITypeInfo& type)
{
    HREFTYPE base = 0;
    ComPtr<ITypeInfo> baseType;
    Check(type.GetRefTypeOfImplType(0, &base));
    Check(type.GetRefTypeInfo(base, &baseType));
    return NameAndHelp(*baseType).first;
}

// Takes each expected interface by its id, checks its name and help on the type as handed out, and
// its base and members on the table half. A member that is added, dropped, renamed or moved fails
// here.
TEST(TypeLibrary, DescribesEveryMemberInItsPlace)
{
    const ComPtr<ITypeLib> library = ShippedLibrary();
    for (const Description& expected : kInterfaces) {
        // Names the interface in each failure message, since all of them pass through the same
        // checks.
        SCOPED_TRACE(ToNarrow(expected.name));
        ComPtr<ITypeInfo> type;
        ASSERT_EQ(library->GetTypeInfoOfGuid(expected.iid, &type), S_OK);
        EXPECT_THAT(NameAndHelp(*type), Pair(expected.name, expected.help));

        const ComPtr<ITypeInfo> table = TablePart(type);
        constexpr WORD kDualFlags = TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;
        // The flags of both halves are joined first, so it does not matter which half carries one.
        // A dual interface needs all three; any other must have none of them.
        EXPECT_EQ((Flags(*type) | Flags(*table)) & kDualFlags, expected.dual ? kDualFlags : 0);
        EXPECT_EQ(BaseName(*table), expected.base);
        EXPECT_THAT(OwnMembers(*table), ElementsAreArray(expected.members));
    }
}

// The value of each constant of an enumeration.
std::vector<std::pair<std::wstring, LONG>> Constants(ITypeLib& library, const wchar_t* enumeration)
{
    // FindName takes a buffer it may write to, so it gets a copy and not the literal.
    std::wstring name = enumeration;
    ComPtr<ITypeInfo> type;
    MEMBERID id = 0;
    // Goes in as the most matches wanted and comes back as the number found.
    USHORT found = 1;
    Check(library.FindName(name.data(), 0, &type, &id, &found));
    // An unknown name is no error to FindName, only a count of 0. The empty list then fails the
    // caller's comparison.
    if (found == 0)
        return {};

    TYPEATTR* attributes = nullptr;
    Check(type->GetTypeAttr(&attributes));
    const WORD count = attributes->cVars;
    type->ReleaseTypeAttr(attributes);
    std::vector<std::pair<std::wstring, LONG>> constants;
    for (UINT index = 0; index < count; ++index) {
        VARDESC* variable = nullptr;
        Check(type->GetVarDesc(index, &variable));
        Variant value;
        // The constant may be stored as any integer type, so it is brought to 32 bits before it is
        // compared.
        Check(VariantChangeType(value.Get(), variable->lpvarValue, 0, VT_I4));
        constants.emplace_back(NameAndHelp(*type, variable->memid).first, value.lVal);
        // The value and the name have been copied by now; the pointer to the constant dies with
        // this description.
        type->ReleaseVarDesc(variable);
    }
    return constants;
}

// Checks the outer parts of the library: its own id, version and texts, the class it offers with
// that class's interfaces, and the constants scripts use by name.
TEST(TypeLibrary, NamesTheLibraryItsClassAndItsConstants)
{
    const ComPtr<ITypeLib> library = ShippedLibrary();
    TLIBATTR* attributes = nullptr;
    Check(library->GetLibAttr(&attributes));
    EXPECT_EQ(attributes->guid, LIBID_VXDicWrtLib);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    library->ReleaseTLibAttr(attributes);
    Bstr libraryName;
    Bstr libraryHelp;
    // The index -1 asks about the library itself; 0 and up would mean the types in it.
    Check(library->GetDocumentation(-1, &libraryName, &libraryHelp, nullptr, nullptr));
    EXPECT_EQ(libraryName.View(), L"VXDicWrtLib");
    EXPECT_EQ(libraryHelp.View(), L"VORN DICOM Writer Filter (2.0) Library");

    ComPtr<ITypeInfo> writer;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_DICOMWrt, &writer), S_OK);
    EXPECT_THAT(NameAndHelp(*writer), Pair(L"DICOMWrt", L"VORN DICOM Writer Filter (2.0)"));
    std::vector<std::pair<std::wstring, INT>> implemented;
    // The interfaces are looked at in the order the class lists them.
    for (UINT index = 0; index < 2; ++index) {
        HREFTYPE reference = 0;
        ComPtr<ITypeInfo> part;
        INT flags = 0;
        Check(writer->GetRefTypeOfImplType(index, &reference));
        Check(writer->GetRefTypeInfo(reference, &part));
        // The default mark decides which interface a client gets when it asks for the class
        // without naming one, so it has to be on IVXDicWrt and not on the common interface.
        Check(writer->GetImplTypeFlags(index, &flags));
        implemented.emplace_back(NameAndHelp(*part).first, flags);
    }
    EXPECT_THAT(implemented, ElementsAre(Pair(L"IVXDicWrt", IMPLTYPEFLAG_FDEFAULT), Pair(L"IVQMCommon", 0)));

    using Constant = std::pair<std::wstring, LONG>;
    // The order is that of the library, not of the numbers: 36, 37 and 39 come after 98. DEFAULT
    // and UNKNOWN are two names for 65535, so the values cannot serve as keys.
    EXPECT_THAT(Constants(*library, L"DICOMCLASS"),
                ElementsAreArray(std::vector<Constant>{{L"NM_IMAGE_STORAGE", 3},
                                                       {L"US_MULTI_FRAME_IMAGE_STORAGE", 7},
                                                       {L"XA_IMAGE_STORAGE", 15},
                                                       {L"XRF_IMAGE_STORAGE", 17},
                                                       {L"SC_MULTI_FRAME_GRAYSCALE_BYTE_IMAGE_STORAGE", 96},
                                                       {L"SC_MULTI_FRAME_GRAYSCALE_WORD_IMAGE_STORAGE", 97},
                                                       {L"SC_MULTI_FRAME_TRUE_COLOR_IMAGE_STORAGE", 98},
                                                       {L"VL_ENDOSCOPIC_IMAGE_STORAGE", 36},
                                                       {L"VL_MICROSCOPIC_IMAGE_STORAGE", 37},
                                                       {L"VL_PHOTOGRAPHIC_IMAGE_STORAGE", 39},
                                                       {L"DEFAULT", 65535},
                                                       {L"UNKNOWN", 65535}}));
    // These numbers are what clients pass as the compression, and 5, the first one past them, is
    // refused by the property.
    EXPECT_THAT(Constants(*library, L"DICOMCOMPRESSION"),
                ElementsAreArray(std::vector<Constant>{{L"COMP_UNCOMPRESSED", 0},
                                                       {L"COMP_JPEG422", 1},
                                                       {L"COMP_LOSSLESSJPEG", 2},
                                                       {L"COMP_JPEG2000", 3},
                                                       {L"COMP_LOSSLESSJPEG2000", 4}}));
    // The property takes exactly these three; 3 is refused both when put and when read from stored
    // settings.
    EXPECT_THAT(Constants(*library, L"MPEG2DicomCompatibilityConstants"),
                ElementsAreArray(std::vector<Constant>{
                    {L"MPEG2DICOMCOMP_FORCE", 0}, {L"MPEG2DICOMCOMP_IGNORE", 1}, {L"MPEG2DICOMCOMP_STOPGRAPH", 2}}));

    // The options interface is used through its table alone.
    ComPtr<ITypeInfo> options;
    // The precise code matters: it says that the library was read and has no such type, where
    // another error could mean that the lookup itself went wrong.
    EXPECT_EQ(library->GetTypeInfoOfGuid(IID_IMQZREncoderOption, &options), TYPE_E_ELEMENTNOTFOUND);
}

} // namespace
} // namespace vorn::test
