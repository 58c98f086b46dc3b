// The DLL as Windows sees it.
#include "common/registry/registry.h"
#include "common/system/text.h"
#include "dshow/com_memory.h"
#include "dshow/fourcc.h"
#include "tests/dicomwriter/support/session.h"
#include "trace/system/handles.h"

#include <gmock/gmock.h>
#include <olectl.h>
#include <uuids.h>

#include <map>
#include <regex>
#include <set>

namespace vorn::test {
namespace {

// What the first group of the pattern matches, each time that it does.
std::vector<std::string> Matches(const std::string& text, const char* pattern)
{
    const std::regex expression(pattern);
    // The 1 selects the first group in place of the whole match, and the default iterator marks
    // the end.
    return {std::sregex_token_iterator(text.begin(), text.end(), expression, 1), std::sregex_token_iterator()};
}

std::string HeadersOf(const std::filesystem::path& image)
{
    // The sections on imports and exports come before the function table, so sed quits there and
    // spares the patterns the long rest.
    return RunTool({"x86_64-w64-mingw32-objdump -p", image, "| sed '/^The Function Table/q'"});
}

// Every program and library that ships, found in the shipping folder, so that one added later is held to the same
// rules: it exports what its entry here names, imports only Windows, and loads at a random address (high-entropy
// ASLR) into memory that cannot be executed unless it is code (DEP).
TEST(Server, WhatShipsExportsItsInterfacesNeedsOnlyWindowsAndHasAslrAndDep)
{
    // Each value is a pattern that an exported name must match as a whole. An empty one says that
    // the file exports nothing by name.
    const std::map<std::string, std::string> exports = {
        {"VXDicWrt2.dll", "Dll(CanUnloadNow|GetClassObject|RegisterServer|UnregisterServer)"},
        {"VXKRNU.DLL", "V_VersionInfo"},
        {"VXFILU.DLL", ""},
        {"VXDICU.DLL", "V_Dicom\\w+"},
        {"VFQZRU.DLL", "fltSaveBuffer"},
        {"record.exe", ""},
    };
    // Import tables spell the same library in different cases, such as KERNEL32.dll and
    // kernel32.dll, so case is ignored.
    const std::regex system("(advapi32|comctl32|comdlg32|gdi32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|"
                            "uxtheme|version)\\.dll",
                            std::regex::icase);
    const std::regex image(".*\\.(dll|exe)", std::regex::icase);
    std::set<std::string> found;
    for (const auto& file : std::filesystem::directory_iterator(Path(VORN_DIST_DIR))) {
        const std::string name = file.path().filename().string();
        if (!std::regex_match(name, image))
            continue;
        found.insert(name);
        const auto entry = exports.find(name);
        // An assertion, because the entry is dereferenced below.
        ASSERT_NE(entry, exports.end()) << name << " ships without a stated interface";
        const std::string headers = HeadersOf(file.path());
        EXPECT_THAT(headers, testing::AllOf(testing::HasSubstr("HIGH_ENTROPY_VA"), testing::HasSubstr("DYNAMIC_BASE"),
                                            testing::HasSubstr("NX_COMPAT")))
            << name;
        // An export is listed as a tab, its index in brackets and its name, so a line with [   0]
        // and V_VersionInfo yields V_VersionInfo.
        const std::vector<std::string> names = Matches(headers, "\t\\[ *\\d+\\] (\\w+)\n");
        // Works both ways: a file with a pattern must export something, and one with an empty
        // pattern nothing. Without this, a library that lost all its exports would pass the loop
        // below.
        EXPECT_EQ(names.empty(), entry->second.empty()) << name;
        for (const std::string& exported : names)
            EXPECT_TRUE(std::regex_match(exported, std::regex(entry->second))) << name << " exports " << exported;
        for (const std::string& imported : Matches(headers, "DLL Name: (\\S+)"))
            EXPECT_TRUE(std::regex_match(imported, system)) << name << " imports " << imported;
    }
    // Each name found has an entry by now, so equal sizes mean that the two sets are the same.
    EXPECT_EQ(found.size(), exports.size()) << "something that should ship is missing";
}

constexpr wchar_t kWriterName[] = L"VORN DICOM Writer (2.0)";

std::vector<std::wstring> NamesOf(IEnumMoniker& filters)
{
    std::vector<std::wstring> names;
    // Asked for one moniker at a time, Next answers S_OK for each and S_FALSE at the end.
    for (ComPtr<IMoniker> moniker; filters.Next(1, &moniker, nullptr) == S_OK;) {
        ComPtr<IPropertyBag> properties;
        Variant name;
        // A moniker of a device category exposes the registered values as a property bag, so the
        // name is read without creating the filter.
        Check(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&properties)));
        Check(properties->Read(L"FriendlyName", &name, nullptr));
        names.emplace_back(name.bstrVal);
    }
    return names;
}

// The names of the filters of at least this merit that the mapper offers for an input of the given type.
std::vector<std::wstring> FiltersFor(const GUID& major, const GUID& sub, DWORD merit = MERIT_DO_NOT_USE)
{
    ComPtr<IFilterMapper2> mapper;
    Check(mapper.Create(CLSID_FilterMapper2, IID_IFilterMapper2));
    // The mapper takes types as pairs of a major type and a subtype, so these two GUIDs are passed
    // with a count of 1.
    const GUID wanted[] = {major, sub};
    ComPtr<IEnumMoniker> filters;
    Check(mapper->EnumMatchingFilters(&filters, 0, TRUE, merit, TRUE, 1, wanted, nullptr, nullptr, FALSE, FALSE, 0,
                                      nullptr, nullptr, nullptr));
    return NamesOf(*filters);
}

// The writer's merit is the family's number, 0x200000, which the platform calls MERIT_DO_NOT_USE.
TEST(Server, TheFilterIsListedByNameAndForTheTypesThatItTakesWithItsMerit)
{
    const Session installed;
    ComPtr<ICreateDevEnum> categories;
    Check(categories.Create(CLSID_SystemDeviceEnum, IID_ICreateDevEnum));
    ComPtr<IEnumMoniker> filters;
    Check(categories->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, &filters, 0));
    EXPECT_THAT(NamesOf(*filters), testing::Contains(kWriterName));

    // Asked for at least 0x200000 the mapper lists the writer, and for at least 0x200001 it does
    // not, so the merit is exactly the former. The query for PCM audio shows that the list depends
    // on the type at all.
    const GUID iso = FourCcSubtype("VISO");
    EXPECT_THAT(FiltersFor(MEDIATYPE_Stream, iso), testing::Contains(kWriterName));
    EXPECT_THAT(FiltersFor(MEDIATYPE_Stream, iso, MERIT_DO_NOT_USE + 1), testing::Not(testing::Contains(kWriterName)));
    EXPECT_THAT(FiltersFor(MEDIATYPE_Audio, MEDIASUBTYPE_PCM), testing::Not(testing::Contains(kWriterName)));

    // Clients that bind late find the interfaces through the registered type library.
    ComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(LIBID_VXDicWrtLib, 1, 0, 0, &library), S_OK);
}

TEST(Server, AllInterfacesAreOneObjectThatKeepsTheDllLoaded)
{
    const ComApartment apartment;
    const PrivateRegistry registry;
    ComPtr<IBaseFilter> writer = CreateWriter();

    for (const IID& iid : {IID_IPersist, IID_IMediaFilter, IID_IFileSinkFilter, IID_ISpecifyPropertyPages,
                           IID_IPersistStream, IID_IMediaSeeking, IID_IMediaPosition, IID_IDispatch, IID_IVQAVBase,
                           IID_IVQMCommon, IID_IMQZREncoderOption}) {
        ComPtr<IUnknown> part;
        // COM tells objects apart by their IUnknown, so each part must lead back to the same
        // pointer. An interface on a separate object would answer the query but fail the
        // comparison.
        ASSERT_EQ(writer.As(part, iid), S_OK);
        EXPECT_EQ(part.As<IUnknown>().Get(), writer.As<IUnknown>().Get());
    }
    // The opposite case: an interface that the writer does not have gives an empty pointer.
    EXPECT_FALSE(writer.As<IMediaEventSink>());

    ComPtr<IPin> pin = FreePin(*writer, PINDIR_INPUT);
    // The filter is released before its pin, which leaves the pin as the last reference from
    // outside. The DLL must refuse to unload until that one is gone too, or the pin's code would
    // vanish under its holder.
    writer.Reset();
    EXPECT_EQ(WriterDllCanUnloadNow(), S_FALSE);
    pin.Reset();
    EXPECT_EQ(WriterDllCanUnloadNow(), S_OK);
}

TEST(Server, RegistersItsTypeLibraryForThisPlatformAndRemovesItAgain)
{
    const ComApartment apartment;
    const PrivateRegistry registry({HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER});
    // Compared as text with the registered path below, so it has to be absolute and written with
    // backslashes throughout.
    const std::wstring dll = std::filesystem::absolute(Path(VORN_DIST_DIR) / "VXDicWrt2.dll").make_preferred();
    // Declared after the apartment and the registry, and therefore unloaded before either of them
    // ends.
    const UniqueModule module(LoadLibraryW(dll.c_str()));
    const auto call = [&](const char* entry) {
        // Both entry points take no arguments and return an HRESULT, so one signature does for the
        // two. The step through void* avoids a compiler warning about casting between function
        // types.
        return reinterpret_cast<decltype(&DllRegisterServer)>(
            reinterpret_cast<void*>(GetProcAddress(module.Get(), entry)))();
    };
    const std::wstring library = L"TypeLib\\" + FormatGuidString(LIBID_VXDicWrtLib);
    const auto registered = [&](const std::wstring& subkey) {
        std::wstring path;
        // A key that is missing reads as an empty path, which fails the comparison instead of
        // stopping the test.
        return SUCCEEDED(RegReadString(HKEY_CLASSES_ROOT, (library + subkey).c_str(), nullptr, path)) ? path : L"";
    };

    call("DllRegisterServer");
    // The subkeys are the version of the library, its locale, with 0 for neutral, and the
    // platform, whose value is the path of the file.
    EXPECT_EQ(registered(L"\\1.0\\0\\win64"), dll);
    call("DllUnregisterServer");
    UniqueKey key;
    // The key of the whole library must be gone, as a leftover version or platform below it would
    // keep it in place.
    EXPECT_EQ(OpenKey(HKEY_CLASSES_ROOT, library.c_str(), KEY_READ, key), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

} // namespace
} // namespace vorn::test
