/*
 * Carries a writer's settings out and back through every form they are kept in: XML or INI file,
 * memory record, stream and registry. Most tests change all settings at once, move them through
 * one form and compare a description of the writer before and after. Others feed in cut, overlong
 * or out-of-range data and check the error and what is left of the settings. The codec settings
 * also live in a record shared by the whole process, so writers that must start from defaults are
 * made before anything is changed.
 */
#include "tests/dicomwriter/automation/linked_writer.h"
#include "tests/support/checkers.h"

#include <gmock/gmock.h>
#include <shlwapi.h>

namespace vorn::test {
namespace {

// What a writer's properties say of its settings.
auto Describe(const WriterInterfaces& writer)
{
    // A tuple compares with a single == and can be written out as an expected value. The order
    // here is the order of the arguments wherever a Description is built. The Compress value has
    // no place in it and shows only in the binary record.
    return std::tuple(
        GetText(writer.properties, &IVXDicWrt::get_DICOMTemplateFile),
        GetText(writer.properties, &IVXDicWrt::get_OutputFileName),
        Get(writer.properties, &IVXDicWrt::get_DefaultDICOMClass), Get(writer.codec, &IMQZREncoderOption::get_Format),
        Get(writer.codec, &IMQZREncoderOption::get_QFactor), Get(writer.codec, &IMQZREncoderOption::get_Flags),
        Get(writer.properties, &IVXDicWrt::get_MPEG2DicomCompatibilityOption));
}

using Description = decltype(Describe(std::declval<WriterInterfaces>()));

// The size is asked for first, with a null buffer, and the second call fills exactly that much. No
// setting may change between the two calls, because the names make the length vary.
std::string Record(const WriterInterfaces& writer)
{
    LONG size = 0;
    Check(writer.common->WriteToMemory(nullptr, &size));
    std::string record(size, '?');
    Check(writer.common->WriteToMemory(record.data(), nullptr));
    return record;
}

// The stream copies the bytes, so a temporary string may be passed. Attach takes over the one
// reference that SHCreateMemStream returns.
ComPtr<IStream> StreamOf(const std::string& bytes)
{
    ComPtr<IStream> stream;
    stream.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), UINT(bytes.size())));
    return stream;
}

// Also holds its size to GetSizeMax.
std::string SavedStream(const WriterInterfaces& writer)
{
    ULARGE_INTEGER size{};
    Check(writer.persist->GetSizeMax(&size));
    const ComPtr<IStream> stream = StreamOf("");
    // TRUE also clears the writer's dirty mark, so calling this function changes what IsDirty
    // answers afterwards.
    Check(writer.persist->Save(stream.Get(), TRUE));

    // Room for one byte more than announced: a save that wrote too much would read back as size +
    // 1 and fail the check below.
    std::string bytes(size.LowPart + 1, '?');
    ULONG read = 0;
    // Saving leaves the position at the end, where a read would give nothing.
    Check(IStream_Reset(stream.Get()));
    Check(stream->Read(bytes.data(), ULONG(bytes.size()), &read));
    EXPECT_EQ(read, size.QuadPart);
    return bytes.substr(0, read);
}

// A stream that takes all bytes but one of a given write, and says so.
class ShortStream final : public Implements<CUnknown, IStream> {
public:
    // The count starts at 0, so 0 shortens the first write and 12 the thirteenth. A number past
    // the last write leaves all of them whole.
    explicit ShortStream(int shortWrite) : m_writesBeforeShort(shortWrite) {}

    STDMETHODIMP Write(const void*, ULONG size, ULONG* written) override
    {
        // The counter passes 0 once and then stays negative, so a single write is cut. The test of
        // size keeps an empty write from wrapping round to 4294967295.
        const ULONG taken = m_writesBeforeShort-- == 0 && size > 0 ? size - 1 : size;
        if (written)
            *written = taken;
        // Success in spite of the missing byte: a caller finds out only by comparing the written
        // count with what it asked for.
        return S_OK;
    }
    // Saving needs nothing but Write, so a call to any other method fails and would show in the
    // save that is expected to succeed.
    STDMETHODIMP Read(void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Revert() override { return E_NOTIMPL; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

private:
    int m_writesBeforeShort;
};

// Gives the units as they lie in memory, low byte first: BytesOf({-1, 0}) is four bytes of FF and
// four of 00. The string is a copy and may outlive the list.
template <class Unit>
std::string BytesOf(std::initializer_list<Unit> units)
{
    return {reinterpret_cast<const char*>(units.begin()), units.size() * sizeof(Unit)};
}

// Adds to the fixture a way to move every setting off its default and two ways to import a piece
// of text as a file.
class StoredSettings : public LinkedWriter {
protected:
    void ChangeEverything()
    {
        // The name is as long as a name may be: 12 units before the filling, since the last sign
        // takes two, and 247 after it make 259. It also holds markup characters and letters
        // outside ASCII, which each stored form has to carry unharmed.
        const std::wstring longest = L"C:\\\u65E5\u672C <&> \U0001F3A5" + std::wstring(247, L'\u00E9');
        ASSERT_EQ(longest.size(), 259U);
        // The template must exist and look like a DICOM file, or the property would refuse it.
        Check(m_writer.properties->put_DICOMTemplateFile(MakeTemplate(L"\u0416 & co.dcm").c_str()));
        Check(m_writer.properties->put_OutputFileName(longest.c_str()));
        Check(m_writer.properties->put_DefaultDICOMClass(XA_IMAGE_STORAGE));
        // Sets format 10 and, as the factor was 0, a factor of 25.
        Check(m_writer.properties->put_CompressionFormat(COMP_JPEG422));
        // The top bit is set, so the flags are a negative LONG and a form that loses the sign or
        // the upper bits is noticed.
        Check(m_writer.codec->put_Flags(0x80000010));
        Check(m_writer.properties->put_MPEG2DicomCompatibilityOption(MPEG2DICOMCOMP_IGNORE));
    }

    HRESULT Import(const std::string& text)
    {
        // The profile functions cache a file by its name and time.
        const Path file = m_scratch / std::to_string(++m_files);
        WriteText(file, text);
        return m_writer.common->ImportSettings(Bstr(file.native()).Get());
    }

    HRESULT ImportIni(const std::string& keys) { return Import("[VORN DICOM Writer Filter (2.0)]\r\n" + keys); }

    int m_files = 0;
};

// Pins the bytes, which records kept by clients depend on. Each name is -1, its length in
// characters and the characters without a closing zero; class, format, factor, Compress, flags and
// the MPEG-2 option follow as 32-bit numbers. A fresh record is thus ten numbers, 40 bytes, and
// the stream puts 24 bytes of version text before it.
TEST_F(StoredSettings, TheBinaryFormsHaveTheirFixedLayout)
{
    const std::string fresh = BytesOf({-1, 0, -1, 0, 65535, 0, 0, 0, 0, 0});
    const std::string version = BytesOf<char16_t>({'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0', ' '});
    EXPECT_EQ(Record(m_writer), fresh);
    EXPECT_EQ(SavedStream(m_writer), version + fresh);

    // No template is named here, and the import still succeeds with that name empty.
    ASSERT_EQ(ImportIni("OutputFileName=ab\nDICOMClass=7\nFormat=23\nFactor=30\nCompress=1\nFlags=-1\n"
                        "Mpeg2DicomCompatibility=2\n"),
              S_OK);
    EXPECT_EQ(Describe(m_writer), Description(L"", L"ab", 7, 23, 30, -1, MPEG2DICOMCOMP_STOPGRAPH));
    // Two UTF-16 characters fill one number: 'a' in the low half and 'b' in the high half.
    EXPECT_EQ(Record(m_writer), BytesOf({-1, 0, -1, 2, 'a' | 'b' << 16, 7, 23, 30, 1, -1, 2}));
}

// Each form has its own receiver, so one form cannot hide a loss in another.
TEST_F(StoredSettings, GoIntoAFreshWriterThroughEachForm)
{
    // Made before the changes: a writer made later would start with the format last put in this
    // process and could look right without having loaded it.
    const WriterInterfaces fromXml, fromMemory, fromStream;
    ChangeEverything();

    // The folder does not exist yet, so the export has to create it.
    const Bstr file((m_scratch / L"new" / L"\u00FC.xml").native());
    EXPECT_EQ(m_writer.common->ExportSettings(file.Get()), S_OK);
    EXPECT_EQ(fromXml.common->ImportSettings(file.Get()), S_OK);
    // A memory record is read no further than the writer's own is long, so the names go first.
    std::string record = Record(m_writer);
    Check(fromMemory.properties->put_DICOMTemplateFile(
        GetText(m_writer.properties, &IVXDicWrt::get_DICOMTemplateFile).data()));
    Check(
        fromMemory.properties->put_OutputFileName(GetText(m_writer.properties, &IVXDicWrt::get_OutputFileName).data()));
    EXPECT_EQ(fromMemory.common->LoadFromMemory(record.data()), S_OK);
    // Neither the export nor the memory record counts as a save. Only the stream written in the
    // next line clears the mark.
    EXPECT_EQ(m_writer.persist->IsDirty(), S_OK);
    EXPECT_EQ(fromStream.persist->Load(StreamOf(SavedStream(m_writer)).Get()), S_OK);
    EXPECT_EQ(m_writer.persist->IsDirty(), S_FALSE);

    for (const WriterInterfaces* fresh : {&fromXml, &fromMemory, &fromStream})
        EXPECT_EQ(Describe(*fresh), Describe(m_writer));
}

// Checks the exported file with Python's XML parser, so that a mistake shared by the writer's own
// export and import cannot cancel out. The tags come out in document order, which fixes their
// order too.
TEST_F(StoredSettings, AnotherParserReadsTheExportedFile)
{
    Check(m_writer.properties->put_OutputFileName(L"C:\\\u65E5 <&>.dcm"));
    Check(m_writer.properties->put_DefaultDICOMClass(XA_IMAGE_STORAGE));
    Check(m_writer.properties->put_CompressionFormat(COMP_JPEG2000));
    Check(m_writer.properties->put_CompressionQuality(40));
    Check(m_writer.codec->put_Flags(MQZR_FLAG_FLIP_YUV));
    Check(m_writer.properties->put_MPEG2DicomCompatibilityOption(MPEG2DICOMCOMP_STOPGRAPH));
    const Path file = m_scratch / "exported.xml";
    ASSERT_EQ(m_writer.common->ExportSettings(Bstr(file.native()).Get()), S_OK);

    // ascii() turns letters outside ASCII into escapes, so the comparison does not depend on the
    // console's code page. The title attribute is printed in place of the text where there is one.
    const char* const program = "'import sys, xml.etree.ElementTree as tree\n"
                                "for e in tree.parse(sys.argv[1]).iter():\n"
                                "    print(e.tag, ascii(e.get(\"title\") or e.text or \"\"))'";
    // The template property is stored as InputFileName and is empty here, as none was put.
    EXPECT_EQ(RunTool({kPython, "-c", program, file}), "doc 'VORN DICOM Writer Filter (2.0)'\n"
                                                       "PARAMETERS ''\n"
                                                       "InputFileName ''\n"
                                                       "OutputFileName 'C:\\\\\\u65e5 <&>.dcm'\n"
                                                       "DICOMClass '15'\n"
                                                       "Format '164'\n"
                                                       "Factor '40'\n"
                                                       "Compress '0'\n"
                                                       "Flags '16'\n"
                                                       "Mpeg2DicomCompatibility '2'\n");
}

// The byte order mark at the start tells the profile functions that the file is UTF-16. Without it
// the name would be limited to the system's code page.
TEST_F(StoredSettings, AUnicodeIniFileGivesAnyName)
{
    const std::wstring text = L"\uFEFF[VORN DICOM Writer Filter (2.0)]\r\nOutputFileName=\u65E5.dcm\r\nDICOMClass=7\r\n"
                              L"Format=10\r\nFactor=0\r\nCompress=0\r\nFlags=2\r\nMpeg2DicomCompatibility=0\r\n";
    EXPECT_EQ(Import({reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)}), S_OK);
    EXPECT_EQ(Describe(m_writer), Description(L"", L"\u65E5.dcm", 7, 10, 0, 2, MPEG2DICOMCOMP_FORCE));
}

// The record being loaded is 40 bytes long, while the writer's own is longer by two names. A
// reader that trusted its own length would run into the closed page and crash.
TEST_F(StoredSettings, ARecordShorterThanTheCurrentOneIsNotOverRead)
{
    // It ends at the last byte before a page that cannot be read.
    constexpr std::size_t kPage = 4096;
    // Protection works on whole pages. With two aligned pages for itself, the array can close the
    // second without taking access from other data.
    alignas(kPage) static char pages[2 * kPage];
    // Both are taken while the writer is still fresh; the changes come after them.
    const std::string record = Record(m_writer);
    const Description defaults = Describe(m_writer);
    // For 40 bytes the record starts at offset 4056 and ends at 4095.
    char* const start = pages + kPage - record.size();
    record.copy(start, record.size());
    ChangeEverything();

    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(pages + kPage, kPage, PAGE_NOACCESS, &protection));
    EXPECT_EQ(m_writer.common->LoadFromMemory(start), S_OK);
    // Opens the page again before anything else may touch the array. The call needs a place for
    // the old protection, so the same variable serves for both.
    VirtualProtect(pages + kPage, kPage, protection, &protection);
    EXPECT_EQ(Describe(m_writer), defaults);
}

TEST_F(StoredSettings, ARecordLongerThanTheCurrentOneIsReadNoFurther)
{
    // A fresh writer's record ends at the last byte before a page that cannot be read; the record put there goes on.
    constexpr std::size_t kPage = 4096;
    alignas(kPage) static char pages[2 * kPage];
    // Has to exist before the changes, so that its record is the short one with empty names.
    const WriterInterfaces fresh;
    const std::string own = Record(fresh);
    ChangeEverything();
    char* const start = pages + kPage - own.size();
    // Copies only the first 40 bytes of the long record. The cut falls within the names, so a
    // length in it promises more characters than there are, and the load must fail instead of
    // following it.
    Record(m_writer).copy(start, own.size());

    DWORD protection = 0;
    ASSERT_TRUE(VirtualProtect(pages + kPage, kPage, PAGE_NOACCESS, &protection));
    EXPECT_EQ(fresh.common->LoadFromMemory(start), E_FAIL);
    VirtualProtect(pages + kPage, kPage, protection, &protection);
    EXPECT_EQ(Record(fresh), own);
}

// Tries each way in with damaged data and compares the description only at the end, so one setting
// changed by any of the attempts fails the test.
TEST_F(StoredSettings, BadInputFailsAndLeavesThemAlone)
{
    ChangeEverything();
    const Description before = Describe(m_writer);

    const std::string stream = SavedStream(m_writer);
    // Cuts the stream after every byte, from nothing at all up to all but the last one.
    for (std::size_t size = 0; size < stream.size(); ++size)
        EXPECT_HRESULT_FAILED(m_writer.persist->Load(StreamOf(stream.substr(0, size)).Get())) << size;
    // The record is 8 bytes long and ends right after the length, so the length must be refused
    // before any character is read. 260 is one too many; 0x40000000 characters would be 0x80000000
    // bytes, beyond a signed 32-bit size, and 0x3FFFFFFF stays just below that; -2 is negative.
    for (const int length : {260, 0x3FFFFFFF, 0x40000000, -2})
        EXPECT_EQ(m_writer.common->LoadFromMemory(BytesOf({-1, length}).data()), E_FAIL) << length;

    // The version, the two names in three writes each, and six numbers.
    constexpr int kWrites = 1 + 2 * 3 + 6;
    // Shortens each of the 13 writes in turn, numbers 0 to 12, so no write's count may go
    // unchecked.
    for (int shortWrite = 0; shortWrite < kWrites; ++shortWrite)
        EXPECT_HRESULT_FAILED(m_writer.persist->Save(MakeCom<ShortStream>(shortWrite).Get(), TRUE)) << shortWrite;
    // SavedStream cleared the mark above, but after the failed loads and saves the writer must
    // call itself dirty again.
    EXPECT_EQ(m_writer.persist->IsDirty(), S_OK);
    // Number 13 is past the last write, so nothing is cut. A fourteenth write would be cut and
    // fail here, which keeps kWrites honest.
    EXPECT_EQ(m_writer.persist->Save(MakeCom<ShortStream>(kWrites).Get(), FALSE), S_OK);

    EXPECT_EQ(m_writer.common->ImportSettings(Bstr((m_scratch / "missing").native()).Get()), E_FAIL);
    const std::string tooLong = "<InputFileName>" + std::string(260, 'n') + "</InputFileName>";
    // In turn: an empty file, an INI file with another section, XML without parameters, XML that
    // breaks off, the binary form, and a name of 260 characters.
    for (const std::string& text : {std::string(), std::string("[Another filter]\nFormat=1\n"), std::string("<doc/>"),
                                    std::string("<doc><PARAMETERS><InputFileName>cut"), stream,
                                    "<doc><PARAMETERS>" + tooLong + "</PARAMETERS></doc>"})
        EXPECT_EQ(Import(text), E_FAIL) << text;
    EXPECT_EQ(Describe(m_writer), before);
}

// An import that fails over the codec or the option may still have taken the values before them,
// unlike the unreadable inputs of the test above.
TEST_F(StoredSettings, ImportedValuesAreChecked)
{
    // Supplies a valid value for everything but the pair under test, so a failure can only come
    // from the pair or the option.
    const auto import = [&](const std::string& codec, const std::string& option = "0") {
        return ImportIni("DICOMClass=3\nCompress=0\nFlags=0\nMpeg2DicomCompatibility=" + option + "\n" + codec);
    };
    EXPECT_HRESULT_FAILED(ImportIni("DICOMClass=abc\n"));
    EXPECT_EQ(Get(m_writer.properties, &IVXDicWrt::get_DefaultDICOMClass), 65535);

    EXPECT_EQ(import("Format=1164\nFactor=0"), E_INVALIDARG);
    EXPECT_EQ(import("Format=0\nFactor=256"), E_INVALIDARG);
    EXPECT_EQ(import("Format=0\nFactor=0", "3"), E_INVALIDARG);
    // Class 3 stayed although all three of its imports failed; format, factor and option kept
    // their defaults.
    EXPECT_EQ(Describe(m_writer), Description(L"", L"", 3, 0, 0, 0, MPEG2DICOMCOMP_FORCE));
}

// Committing stores the codec settings and the MPEG-2 option, but not the two names or the class,
// which a later writer finds at their defaults.
TEST_F(StoredSettings, ALaterWriterStartsFromWhatWasCommitted)
{
    ChangeEverything();
    ASSERT_EQ(m_writer.common->CommitSettings(), S_OK);
    // The path is spelled out instead of using the constant, so a change of the constant, which
    // would lose users' settings, is noticed. The fallback of 0 differs from the expected 25.
    EXPECT_EQ(RegReadDword(HKEY_CURRENT_USER, L"SOFTWARE\\Vornware, Inc.\\DShow\\Codecs\\VXDICWRT2", L"QFactor", 0),
              25U);
    const Description committed(L"", L"", 65535, 10, 25, 0x80000010, MPEG2DICOMCOMP_IGNORE);
    EXPECT_EQ(Describe(WriterInterfaces()), committed);

    // The reset brings the codec settings back to the committed ones, not to zeros, while the
    // option returns to its fixed default.
    m_writer.properties->ResetToDefaults();
    EXPECT_EQ(Describe(m_writer), Description(L"", L"", 65535, 10, 25, 0x80000010, MPEG2DICOMCOMP_FORCE));

    // The flag holds back the codec settings, but not the option.
    m_writer.codec->put_Flags(MQZR_FLAG_DO_NOT_SAVE);
    m_writer.codec->put_QFactor(99);
    ASSERT_EQ(m_writer.common->CommitSettings(), S_OK);
    // The factor of 99 and the new flags were not stored, so the earlier 25 and 0x80000010 remain;
    // the option went from IGNORE to FORCE.
    EXPECT_EQ(Describe(WriterInterfaces()), Description(L"", L"", 65535, 10, 25, 0x80000010, MPEG2DICOMCOMP_FORCE));
}

TEST_F(StoredSettings, TheRegistryIsTakenOnlyWhereItMakesSense)
{
    // Format and factor are judged as a pair: -1 goes with 0 but not with 5, and format 5 goes
    // with -9 but not with 0. The refused pairs come first, while the writer still has format 0
    // for them to leave in place.
    const struct {
        int format, factor;
        bool taken;
    } kPairs[] = {{-1, 5, false}, {5, 0, false}, {23, 1, false}, {10, 256, false},
                  {-1, 0, true},  {5, -9, true}, {21, 0, true},  {164, 7, true}};
    for (const auto& [format, factor, taken] : kPairs) {
        RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"Format", format);
        RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"QFactor", factor);
        ASSERT_EQ(m_writer.common->LoadSettings(), S_OK);
        EXPECT_EQ(Get(m_writer.codec, &IMQZREncoderOption::get_Format), taken ? format : 0);
    }

    // Without a pair in the registry, the process remembers the last format put.
    RegWriteBinary(HKEY_CURRENT_USER, kCodecSettingsKey, L"Format", Bytes{10, 0, 0, 0});
    // Nothing is committed. The new writer learns the format from the process-wide record, since
    // the registry's binary value does not count as a number.
    m_writer.codec->put_Format(MQZR_FORMAT_JPEG422);
    EXPECT_EQ(Get(WriterInterfaces().codec, &IMQZREncoderOption::get_Format), MQZR_FORMAT_JPEG422);

    // The option, unlike a senseless pair, makes the whole load report an error.
    RegWriteDword(HKEY_CURRENT_USER, kFilterSettingsKey, L"Mpeg2DicomCompatibility", 3);
    EXPECT_EQ(m_writer.common->LoadSettings(), E_INVALIDARG);
}

// Uses the codec functions directly, without a writer between them and the registry.
TEST_F(StoredSettings, TheCodecKeyHoldsThePairAndTheFlags)
{
    const auto stored = [] {
        UniqueKey key;
        OpenKey(HKEY_CURRENT_USER, kCodecSettingsKey, KEY_READ, key);
        return ValueNames(key.Get());
    };
    // Without settings there is no pair to store, and this flag holds back the flags as well, so
    // the key stays empty.
    SaveCodecSettings(nullptr, MQZR_FLAG_DO_NOT_SAVE);
    EXPECT_THAT(stored(), testing::IsEmpty());
    SaveCodecSettings(nullptr, MQZR_FLAG_FLIP_YUV);
    EXPECT_THAT(stored(), testing::ElementsAre(L"Flags"));

    // Without other formats accepted, only the JPEG family is taken; the flags are taken in any case.
    RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"Format", MQZR_FORMAT_JPEG2000);
    RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"QFactor", 7);
    MQZRCodecSettings loaded;
    LoadCodecSettings(loaded, false);
    // Format and factor stay at their defaults, both refused together, although 7 alone would do.
    EXPECT_EQ(loaded, (MQZRCodecSettings{.Flags = MQZR_FLAG_FLIP_YUV}));
    // Only the format changes; the same factor of 7 is now taken along with it.
    RegWriteDword(HKEY_CURRENT_USER, kCodecSettingsKey, L"Format", MQZR_FORMAT_JPEG411);
    LoadCodecSettings(loaded, false);
    EXPECT_EQ(loaded, (MQZRCodecSettings{.Format = MQZR_FORMAT_JPEG411, .QFactor = 7, .Flags = MQZR_FLAG_FLIP_YUV}));
}

// A filter that leaves all it can to the common base.
class PlainFilter final : public CVDAVCmnImp {
public:
    using CVDAVCmnImp::CVDAVCmnImp;

    std::int32_t level = 0;

    // One function serves both directions: the archive decides whether Exchange stores the level
    // or fills it in.
    HRESULT Serialize(CVXArchive& archive) override { return archive.Exchange(L"Level", level); }
    // The test below asks nothing about pins, so these answers only complete the class.
    STDMETHODIMP get_InputPinsCount(LONG*) override { return E_FAIL; }
    STDMETHODIMP get_OutputPinsCount(LONG*) override { return E_FAIL; }
    STDMETHODIMP get_InputPinName(LONG, BSTR*) override { return E_FAIL; }
    STDMETHODIMP get_OutputPinName(LONG, BSTR*) override { return E_FAIL; }
    STDMETHODIMP get_IsVORNInputPinConnected(LONG, VARIANT_BOOL*) override { return E_FAIL; }
    STDMETHODIMP get_IsVORNOutputPinConnected(LONG, VARIANT_BOOL*) override { return E_FAIL; }
    STDMETHODIMP get_InputPinStreamType(LONG, LONG*) override { return E_FAIL; }
    STDMETHODIMP get_OutputPinStreamType(LONG, LONG*) override { return E_FAIL; }
};

// Two objects share a key, and what one commits the other loads. The base keeps a number as text,
// so a person can read it in the registry.
TEST_F(StoredSettings, OtherFiltersKeepThemReadablyUnderTheirKey)
{
    PlainFilter first(*m_writer.object, L"Software\\Plain");
    PlainFilter second(*m_writer.object, L"Software\\Plain");
    first.level = -12;
    EXPECT_EQ(first.CommitSettings(), S_OK);
    EXPECT_EQ(second.LoadSettings(), S_OK);
    EXPECT_EQ(second.level, -12);

    std::wstring stored;
    RegReadString(HKEY_CURRENT_USER, L"Software\\Plain", L"Level", stored);
    EXPECT_EQ(stored, L"-12");
    // Export is not available to a filter that adds nothing for it, and without a key there is no
    // registry to load from; both say so with E_NOTIMPL.
    EXPECT_EQ(first.ExportSettings(Bstr((m_scratch / "nameless").native()).Get()), E_NOTIMPL);
    EXPECT_EQ(PlainFilter(*m_writer.object, nullptr).LoadSettings(), E_NOTIMPL);
}

} // namespace
} // namespace vorn::test
