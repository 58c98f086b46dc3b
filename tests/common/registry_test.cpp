/*
 * Runs the registry helpers from single values up to whole registrations of source filters, player
 * extensions, server classes and ProgIDs, and reads the results back as text. The fixture works in
 * a private registry covering three roots and keeps one open key, which several tests point at
 * another place before calling Values. Text and Exists do the reading back. The last test works on
 * the real registry instead and removes what it adds.
 */
#include "common/registry/filter_categories.h"
#include "common/registry/registry.h"
#include "common/registry/server_registration.h"
#include "common/registry/source_registration.h"
#include "common/registry/value_lists.h"
#include "common/system/text.h"
#include "dshow/apartment.h"
#include "dshow/module.h"
#include "tests/support/files.h"
#include "tests/support/private_registry.h"
#include "tests/support/system_spy.h"

#include <gmock/gmock.h>

namespace vorn {
namespace {

using namespace testing;

constexpr CLSID kClass = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
// The last eight bytes are split after the second, so 3 and 4 form the group 0304.
const std::wstring kClassText = L"{12345678-0001-0002-0304-05060708090A}";
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

// The result of the read is ignored: "(none)" stays when the value is missing or is not a string.
// A null name reads the key's default value.
std::wstring Text(HKEY root, const std::wstring& subkey, const wchar_t* name = nullptr)
{
    std::wstring text = L"(none)";
    RegReadString(root, subkey.c_str(), name, text);
    return text;
}

bool Exists(HKEY root, const std::wstring& subkey)
{
    UniqueKey key;
    return SUCCEEDED(OpenKey(root, subkey.c_str(), KEY_READ, key));
}

class Registry : public Test {
protected:
    // The body runs after the members are built, so the key is created in the private registry and
    // not in the user's own.
    Registry() { CreateKey(HKEY_CURRENT_USER, L"Key", KEY_ALL_ACCESS, key); }

    // Lists the values of whatever key is open at the moment as "name=text". A number shows up as
    // "(none)".
    std::vector<std::wstring> Values() const
    {
        std::vector<std::wstring> values = ValueNames(key.Get());
        for (std::wstring& name : values)
            name += L"=" + Text(key.Get(), L"", name.c_str());
        return values;
    }

    // Declared before the key, so the key is closed before the private registry goes.
    test::PrivateRegistry registry{{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}};
    UniqueKey key;
};

TEST_F(Registry, NumbersAreReadBySizeAndAFailedWriteSaysSo)
{
    EXPECT_TRUE(RegWriteDouble(HKEY_CURRENT_USER, L"Key", L"Real", 2.5));
    // The literal spells three bytes and its terminator is the fourth: 7, 0, 0, 0, which is 7 in
    // little-endian order.
    RegSetValueExW(key.Get(), L"Bytes", 0, REG_BINARY, reinterpret_cast<const BYTE*>("\7\0\0"), 4);
    EXPECT_EQ(RegReadDouble(HKEY_CURRENT_USER, L"Key", L"Real", 0), 2.5);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, L"Key", L"Bytes", 1), 7u);
    // Size decides, not the stored type. The eight bytes of Real are no DWORD and the four of
    // Bytes are no double, so both reads return the default.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, L"Key", L"Real", 1), 1u);
    EXPECT_EQ(RegQueryDoubleValue(key.Get(), L"Bytes", 1), 1);
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, L"Other", L"Bytes", 1), 1u);

    // Value names end at 16,383 characters and key names far sooner, so this cannot be written as
    // either. As the data of a value it is no problem.
    const std::wstring tooLong(20'000, L'n');
    EXPECT_FALSE(RegWriteDword(HKEY_CURRENT_USER, L"Key", tooLong.c_str(), 1));
    EXPECT_FALSE(RegWriteDouble(HKEY_CURRENT_USER, tooLong.c_str(), L"Real", 1));
    EXPECT_TRUE(RegSetStringValue(HKEY_CURRENT_USER, L"Key", nullptr, tooLong.c_str()));
    EXPECT_EQ(Text(HKEY_CURRENT_USER, L"Key"), tooLong);
}

TEST_F(Registry, DeletesTreesButNeverTheRoot)
{
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
        RegWriteDword(root, L"Tree\\Branch\\Leaf", L"Value", 1);
    // Each of these would name the root itself, so the call is refused before anything is deleted.
    for (const wchar_t* nothing : {L"", L"\\", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(RegDeleteKeyRecursive(HKEY_CURRENT_USER, nothing), E_INVALIDARG);
    // The plain delete does not take a key that still has subkeys, and leaves the tree for the
    // next call.
    EXPECT_EQ(RegDeleteKeyHr(HKEY_CURRENT_USER, L"Tree"), E_ACCESSDENIED);
    EXPECT_EQ(RegDeleteKeyBothRoots(L"Tree"), S_OK);
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, L"Tree") || Exists(HKEY_LOCAL_MACHINE, L"Tree"));
    EXPECT_EQ(RegDeleteKeyRecursive(HKEY_CURRENT_USER, L"Tree"), kNotFound);

    for (const wchar_t* name : {L"Version", L"VersionNumber", L"Kept"})
        SetDwordValue(key.Get(), name, 1);
    EXPECT_EQ(DeleteVersionValues(L"Key"), S_OK);
    EXPECT_THAT(ValueNames(key.Get()), ElementsAre(L"Kept"));
}

TEST_F(Registry, AMigratedValueIsNeverLost)
{
    // Old and new place are the same key, so ValueNames shows both names at once. The 9 is the
    // answer when neither value is there, and it is not stored.
    const auto migrate = [&](const std::wstring& newName) {
        return RegMigrateDword(key.Get(), L"Old", newName.c_str(), HKEY_CURRENT_USER, L"Key", 9);
    };
    EXPECT_EQ(migrate(L"New"), 9u);
    SetDwordValue(key.Get(), L"Old", 5);
    // This name is too long to be written. The old value is still returned and must stay, or the
    // setting would be gone.
    EXPECT_EQ(migrate(std::wstring(20'000, L'n')), 5u);
    EXPECT_THAT(ValueNames(key.Get()), ElementsAre(L"Old"));
    EXPECT_EQ(migrate(L"New"), 5u);
    // With both present the new value wins: 5 is returned, and the old 6 is dropped.
    SetDwordValue(key.Get(), L"Old", 6);
    EXPECT_EQ(migrate(L"New"), 5u);
    EXPECT_THAT(ValueNames(key.Get()), ElementsAre(L"New"));
}

TEST_F(Registry, NumberedListsCloseGapsAndOverwriteNothing)
{
    for (const wchar_t* text : {L"apple", L"berry", L"apple", L"cherry"})
        EXPECT_EQ(AddNumberedValue(key.Get(), text), S_OK);
    // The remaining entries move up: berry takes number 0 and cherry number 1. Removing a text
    // that is not listed succeeds too.
    EXPECT_EQ(RemoveNumberedValue(key.Get(), L"apple"), S_OK);
    EXPECT_EQ(RemoveNumberedValue(key.Get(), L"absent"), S_OK);
    EXPECT_THAT(Values(), UnorderedElementsAre(L"0=berry", L"1=cherry"));

    // A value of another type holds number 2 and a text holds 10. The next entry goes after the
    // highest number, to 11, and adding the same text again makes no second entry.
    SetDwordValue(key.Get(), L"2", 1);
    SetStringValue(key.Get(), L"10", L"date");
    AddNumberedValue(key.Get(), L"elder");
    AddNumberedValue(key.Get(), L"elder");
    // A match counts in both directions: berry and cherry contain "err", and "date" is contained
    // in "dates". The number under 2 has no text to match and stays.
    const std::wstring unwanted[] = {L"err", L"dates"};
    EXPECT_EQ(DeleteValuesMatching(key.Get(), unwanted), S_OK);
    EXPECT_THAT(Values(), UnorderedElementsAre(L"2=(none)", L"11=elder"));
}

TEST_F(Registry, ASourceFilterStaysUntilItsLastUserLeaves)
{
    // The second registration counts as another user, so it takes two removals before the key
    // disappears.
    for (int user = 0; user < 2; ++user)
        ASSERT_EQ(RegisterMediaTypeSourceFilter(MEDIATYPE_Stream, kClass, kClass, key), S_OK);
    EXPECT_EQ(UnregisterMediaTypeSourceFilter(MEDIATYPE_Stream, kClass), S_OK);
    ASSERT_EQ(OpenMediaTypeKey(MEDIATYPE_Stream, kClass, key), S_OK);
    EXPECT_EQ(Text(key.Get(), L"", L"Source Filter"), kClassText);
    EXPECT_EQ(UnregisterMediaTypeSourceFilter(MEDIATYPE_Stream, kClass), S_OK);
    EXPECT_EQ(OpenMediaTypeKey(MEDIATYPE_Stream, kClass, key), kNotFound);

    EXPECT_EQ(SetSourceFilterValue(L"rtsp", kClass), S_OK);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"rtsp", L"Source Filter"), kClassText);
}

TEST_F(Registry, AnExtensionJoinsThePlayersListsOnce)
{
    const std::wstring lists = L"SOFTWARE\\Microsoft\\MediaPlayer\\Player\\Extensions\\";
    const std::wstring player = L"SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Extensions";
    CreateKey(HKEY_LOCAL_MACHINE, player.c_str(), KEY_READ, key);
    // From here on key is the list of types, which is what Values reads below.
    CreateKey(HKEY_LOCAL_MACHINE, (lists + L"Types").c_str(), KEY_ALL_ACCESS, key);
    // As text "9" sorts after "10", and the next number would then be 10, which is taken. Compared
    // as numbers the next one is 11.
    SetStringValue(key.Get(), L"10", L"*.ten");
    SetStringValue(key.Get(), L"9", L"*.nine");

    const MediaPlayerExtension row = {L"Clip", L"@clip", L"*.clip", L".clip"};
    // The same row is passed twice but must be listed once. Its description is stored under the
    // same number as its pattern.
    EXPECT_EQ(RegisterMediaPlayerExtensions({{row, row}}, MEDIATYPE_Stream, kClass, GUID_NULL), S_OK);
    EXPECT_THAT(Values(), UnorderedElementsAre(L"9=*.nine", L"10=*.ten", L"11=*.clip"));
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, lists + L"MUIDescriptions", L"11"), L"@clip");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"Media Type\\Extensions\\.clip", L"Subtype"), kClassText);
    EXPECT_EQ(RegReadDword(HKEY_LOCAL_MACHINE, (player + L"\\.clip").c_str(), L"Permissions", 0), 15u);
    EXPECT_TRUE(Exists(HKEY_CLASSES_ROOT, L".clip\\ShellEx"));
}

TEST_F(Registry, AnOlderFileLeavesANewerOnesClassAlone)
{
    const test::Path older = test::Path(ModulePath()).replace_filename("tracing_a.dll");
    const test::Path newer = test::Path(ModulePath()).replace_filename("tracing_b.dll");
    const struct {
        // Registering is refused only where the registered file is newer. Removing needs more: the
        // registered path must be the module's own, in whatever case, or name a file that is gone.
        // A file without a version may be replaced but not removed.
        test::Path own, registered;
        bool mayRegister, mayRemove;
    } kRows[] = {
        {older, newer, false, false},
        {newer, older, true, false},
        {older, test::Path(older).replace_filename("TRACING_A.DLL"), true, true},
        {older, test::Path(older).replace_filename("gone.dll"), true, true},
        {older, ModulePath(), true, false}, // has no version
    };
    // Nothing is registered for the class yet, and that stops neither call.
    EXPECT_TRUE(RegisterServerWorker(ModuleInstance(), kClass) && UnregisterServerWorker(ModuleInstance(), kClass));
    for (const auto& row : kRows) {
        const UniqueModule module(LoadLibraryW(row.own.c_str()));
        // Sets the registered path afresh for the row. In the second row it must still name the
        // older file after RegisterServerWorker has agreed, since the removal is expected to be
        // refused.
        RegSetStringValue(HKEY_CLASSES_ROOT, (L"CLSID\\" + kClassText + L"\\InprocServer32").c_str(), nullptr,
                          row.registered.c_str());
        EXPECT_EQ(RegisterServerWorker(module.Get(), kClass), row.mayRegister) << row.registered;
        EXPECT_EQ(UnregisterServerWorker(module.Get(), kClass), row.mayRemove) << row.registered;
    }
}

TEST_F(Registry, ProgIdsAndAMissingTypeLibrary)
{
    // The class gets its display name from the part before the first dot: "Writer.Object.2"
    // becomes "Writer Class".
    EXPECT_EQ(RegisterProgIdClass(L"Writer.Object.2", kClass), S_OK);
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"Writer.Object.2"), L"Writer Class");
    EXPECT_EQ(Text(HKEY_CLASSES_ROOT, L"Writer.Object.2\\CLSID"), kClassText);

    // Must exist before the calls, to catch the message box. Both calls fail, but the flag lets
    // only one of them show a box.
    test::SystemSpy spy;
    EXPECT_TRUE(FAILED(RegisterModuleTypeLibrary(ModuleInstance(), false)));
    EXPECT_TRUE(FAILED(RegisterModuleTypeLibrary(ModuleInstance(), true)));
    ASSERT_THAT(spy.boxes, SizeIs(1));
    EXPECT_EQ(spy.boxes[0].text, L"Failed  to register type library: " + ModulePath());
}

// The system's filter mapper needs the real registry. The class is this test's alone.
TEST(FilterCategories, TheFilterMapperListsAndDropsAFilter)
{
    const ComApartment apartment;
    // True when the category has this instance under the name Probe. A missing key reads as
    // "(none)" and so counts as not listed.
    const auto listed = [](const GUID& category, const std::wstring& instance) {
        return Text(HKEY_CLASSES_ROOT, L"CLSID\\" + FormatGuidString(category) + L"\\Instance\\" + instance,
                    L"FriendlyName") == L"Probe";
    };
    const CFactoryTemplate filter = {L"Probe", kClass, nullptr};
    const wchar_t* codecKey = L"Software\\VornTest-Probe";
    // Gives the unregister calls a key to delete, which is checked further down.
    RegWriteDword(HKEY_CURRENT_USER, codecKey, L"Format", 1);

    // These are EXPECT and not ASSERT, so that a failure does not skip the calls that take the
    // entries out of the real registry again.
    EXPECT_EQ(RegisterProcessorCategories(kVideoCategory, filter), S_OK);
    EXPECT_EQ(RegisterCaptureDeviceCategories(kAudioCategory, filter), S_OK);
    EXPECT_TRUE(listed(CLSID_VXMMVideoProcessorCategory, kClassText) &&
                listed(CLSID_VXMMAudioCaptureCategory, kClassText));
    EXPECT_FALSE(listed(CLSID_VXMMAudioProcessorCategory, kClassText));
    // Names the audio category as well, although only video was registered. An absent entry is no
    // failure.
    EXPECT_EQ(UnregisterProcessorCategories(kAudioCategory | kVideoCategory, filter, codecKey), S_OK);
    EXPECT_EQ(UnregisterCaptureDeviceCategories(kAudioCategory, filter, codecKey), S_OK);
    EXPECT_FALSE(listed(CLSID_VXMMVideoProcessorCategory, kClassText) ||
                 listed(CLSID_VXMMAudioCaptureCategory, kClassText));
    EXPECT_FALSE(Exists(HKEY_CURRENT_USER, codecKey));

    // This merit keeps the filter graph from choosing the filter by itself while it is listed.
    const AMOVIESETUP_FILTER setup = {kClass, L"Probe", MERIT_DO_NOT_USE, {}};
    EXPECT_EQ(RegisterLegacyFilter(setup), S_OK);
    // The legacy category lists the filter under its name, where the categories above use the
    // class ID.
    EXPECT_TRUE(listed(CLSID_LegacyAmFilterCategory, L"Probe"));
    EXPECT_EQ(UnregisterLegacyFilter(setup), S_OK);
    EXPECT_FALSE(listed(CLSID_LegacyAmFilterCategory, L"Probe"));
}

} // namespace
} // namespace vorn
