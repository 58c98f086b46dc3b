/*
 * Saves one small object to binary files, memory, XML, INI and both registry forms, loads it back,
 * and feeds the loaders cut, oversized and malformed data. For either direction the front end
 * hands an archive to the object's Serialize, which names its fields one after another. The Load
 * helpers of the fixture write the given content to a scratch file and load it into m_sample. That
 * object keeps its state within a test, so many checks look at which fields an unsuccessful load
 * has already changed.
 */
#include "common/registry/registry.h"
#include "common/settings/backends/xml_file.h"
#include "common/settings/persistence.h"
#include "dshow/apartment.h"
#include "tests/support/checkers.h"
#include "tests/support/private_registry.h"
#include "tests/support/scratch.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <numeric>

namespace vorn::test {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr wchar_t kKey[] = L"Software\\Settings";

// One field of each kind.
struct Sample final : IVXSerializable {
    // Room for 259 characters and the terminator. Several tests below probe exactly this limit.
    std::array<wchar_t, MAX_PATH> name{L"old"};
    std::int32_t number = 7;
    std::vector<std::uint8_t> blob; // Exchanged unless empty.
    // Returned after the fields have gone through, which lets a test fail an operation at its very
    // end.
    HRESULT result = S_OK;

    // The order of the calls is the layout of the binary record, which holds no names. The first
    // failure ends the exchange, so the fields after it keep their values.
    HRESULT Serialize(CVXArchive& archive) override
    {
        RETURN_IF_FAILED(archive.Exchange(L"Name", name));
        RETURN_IF_FAILED(archive.Exchange(L"Number", number));
        // The blob's size is fixed by the object and not taken from the storage, so it must be
        // sized before a load.
        if (!blob.empty())
            RETURN_IF_FAILED(archive.Exchange({blob.data(), std::uint32_t(blob.size()), L"Blob", FieldKind::Blob}));
        return result;
    }

    std::wstring Name() const { return name.data(); }
};

class Persistence : public testing::Test {
protected:
    // The prolog goes in front of the root element, where a document type has to stand.
    HRESULT LoadXml(const std::string& fields, const std::string& prolog = "")
    {
        WriteText(m_file, prolog + "<doc><PARAMETERS>" + fields + "</PARAMETERS></doc>");
        return m_front.LoadFromXml(m_file.c_str(), L"", m_sample);
    }

    HRESULT LoadIni(const std::string& text)
    {
        // The profile functions cache a file by its name and time.
        const Path file = m_scratch / (std::to_string(++m_iniFiles) + ".ini");
        WriteText(file, text);
        return m_front.LoadFromIni(file.c_str(), L"S", m_sample);
    }

    HRESULT LoadBinary(const Bytes& record)
    {
        WriteBytes(m_file, record);
        return m_front.LoadFromFile(m_file.c_str(), m_sample);
    }

    // Declared first, so COM is ready before the other members and outlives them.
    const ComApartment m_apartment;
    const PrivateRegistry m_registry;
    const Scratch m_scratch;
    // The blank, "#", "%25" and the accented letter would change their meaning if a back end
    // treated the path as a URL.
    const Path m_file = m_scratch / L"a #1 100%25 \u00E9.settings";
    CVXPersistenceImpl m_front;
    Sample m_sample;
    int m_iniFiles = 0;
};

TEST_F(Persistence, EveryStorageCarriesEveryKindOfField)
{
    using Operation = std::function<HRESULT(Sample&)>;
    const wchar_t* const path = m_file.c_str();
    const HKEY user = HKEY_CURRENT_USER;
    // SaveToMemory is not told the size of the buffer, so there must be room for the whole record:
    // the blob's 300 bytes and the two small fields.
    Bytes memory(1000);
    // INI is left out because it does not take blobs.
    const std::pair<Operation, Operation> storages[] = {
        {[&](Sample& s) { return m_front.SaveToFile(path, s); },
         [&](Sample& s) { return m_front.LoadFromFile(path, s); }},
        {[&](Sample& s) { return m_front.SaveToMemory(memory.data(), s); },
         [&](Sample& s) { return m_front.LoadFromMemory(memory.data(), s); }},
        {[&](Sample& s) { return m_front.SaveToXml(path, L"", s); },
         [&](Sample& s) { return m_front.LoadFromXml(path, L"", s); }},
        {[&](Sample& s) { return m_front.SaveToRegistry(user, kKey, L"All", s); },
         [&](Sample& s) { return m_front.LoadFromRegistry(user, kKey, L"All", s); }},
        {[&](Sample& s) { return m_front.SaveToRegistryReadable(user, kKey, s); },
         [&](Sample& s) { return m_front.LoadFromRegistryReadable(user, kKey, s); }},
    };
    // The name needs escaping in XML and is not plain ASCII. The number is the lowest there is.
    // The 300 blob bytes count up and wrap after 255, so every byte value occurs, zero included.
    m_sample.name = {L"<\u65E5&"};
    m_sample.number = INT32_MIN;
    m_sample.blob.resize(300);
    std::iota(m_sample.blob.begin(), m_sample.blob.end(), 0);

    for (const auto& storage : storages) {
        SCOPED_TRACE(&storage - storages);
        // A new object with the old defaults, so equal fields can only come from the load.
        Sample loaded;
        loaded.blob.resize(m_sample.blob.size());
        EXPECT_EQ(storage.first(m_sample), S_OK);
        EXPECT_EQ(storage.second(loaded), S_OK);
        EXPECT_EQ(loaded.Name(), m_sample.Name());
        EXPECT_EQ(loaded.number, m_sample.number);
        EXPECT_EQ(loaded.blob, m_sample.blob);
    }
}

TEST_F(Persistence, AFailedSaveIsReportedAndSparesTheOldFile)
{
    // A path below a file, where no folder can be made. That matters for XML, whose save creates
    // missing folders; the binary save does not and reports the missing path.
    const Path belowFile = m_file / "x";
    WriteText(m_file, "precious");
    EXPECT_HRESULT_FAILED(m_front.SaveToXml(belowFile.c_str(), L"", m_sample));
    EXPECT_EQ(m_front.SaveToFile((m_scratch / "no" / "x").c_str(), m_sample), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));

    // All fields are now exchanged before the error comes. The old file must survive even that, so
    // it may not be replaced until the object has succeeded.
    m_sample.result = E_ABORT;
    EXPECT_EQ(m_front.SaveToXml(m_file.c_str(), L"", m_sample), E_ABORT);
    EXPECT_EQ(m_front.SaveToFile(m_file.c_str(), m_sample), E_ABORT);
    EXPECT_EQ(m_front.GetSaveSize(m_sample), 0U);
    EXPECT_EQ(ReadText(m_file), "precious");
}

TEST_F(Persistence, ACutOrOversizedBinaryRecordLeavesTheFieldAlone)
{
    // Four marker bytes, the length 1, one UTF-16 unit "x", and the four bytes of the number: 14
    // bytes in all.
    const Bytes record = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 'x', 0, 1, 2, 3, 4};
    for (std::size_t size = 0; size < record.size(); ++size) {
        EXPECT_HRESULT_FAILED(LoadBinary(Bytes(record.begin(), record.begin() + size))) << size;
        // The name is complete after 4 + 4 + 2 = 10 bytes. From there on it is loaded although the
        // load fails, while the number never gets its four bytes.
        EXPECT_EQ(m_sample.Name(), size < 10 ? L"old" : L"x");
        EXPECT_EQ(m_sample.number, 7);
    }

    // Without the marker. 259 units fill the field.
    Bytes longName(600, 'n');
    // The length comes first here: 4 + 256 = 260 units, one too many beside the terminator. The
    // 600 bytes are enough for the text and the number, so the length alone is the reason to
    // refuse.
    std::ranges::copy(Bytes{4, 1, 0, 0}, longName.begin());
    EXPECT_EQ(LoadBinary(longName), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"x");
    longName[0] = 3;
    EXPECT_EQ(LoadBinary(longName), S_OK);
    EXPECT_EQ(m_sample.Name().size(), 259U);
}

TEST_F(Persistence, TheVersionRecordComesFirstWhenSwitchedOn)
{
    // Static, so it applies to all archives and has to be switched off again. The checks in
    // between are EXPECT, which do not leave the test early.
    CVXArchive::UseVersionRecord = true;
    // Version 9 in four bytes, a single zero for the empty name, then the number 1.
    EXPECT_EQ(LoadBinary({9, 0, 0, 0, 0, 1, 0, 0, 0}), S_OK);
    // The version that was just loaded is written back in front of the fields.
    EXPECT_EQ(m_front.SaveToIni((m_scratch / "v.ini").c_str(), L"S", m_sample), S_OK);
    CVXArchive::UseVersionRecord = false;

    EXPECT_EQ(m_front.Version(), 9);
    EXPECT_EQ(ReadText(m_scratch / "v.ini"), "[S]\r\n_vx_ser_ver_=9\r\nName=\r\nNumber=1\r\n");
}

TEST_F(Persistence, AnIniSaveReplacesJustItsSection)
{
    WriteText(m_file, "[S]\r\nStale=1\r\n[Other]\r\nKept=1\r\n");
    ASSERT_EQ(m_front.SaveToIni(m_file.c_str(), L"S", m_sample), S_OK);
    EXPECT_THAT(ReadText(m_file), testing::AllOf(HasSubstr("[S]\r\nName=old\r\nNumber=7\r\n"), HasSubstr("Kept=1"),
                                                 Not(HasSubstr("Stale"))));
    // An INI section cannot carry a blob, and the save says so.
    m_sample.blob = {1};
    EXPECT_EQ(m_front.SaveToIni(m_file.c_str(), L"S", m_sample), E_NOTIMPL);
}

TEST_F(Persistence, AnIniLoadTakesOnlyWhatIsThere)
{
    // The file has not been written yet; in the next line the file exists but the section does
    // not. Both fail before a field is touched.
    EXPECT_EQ(m_front.LoadFromIni(m_file.c_str(), L"S", m_sample), E_FAIL);
    EXPECT_EQ(LoadIni("[Other]\nName=x\nNumber=1\n"), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"old");

    // The section exists here, so the missing name is loaded as empty. A number that is missing,
    // empty, no number or beyond 32 bits is an error and leaves the field alone.
    for (const std::string number : {"", "Number=", "Number=abc", "Number=99999999999"})
        EXPECT_HRESULT_FAILED(LoadIni("[S]\nUnrelated=1\n" + number)) << number;
    EXPECT_EQ(m_sample.Name(), L"");
    EXPECT_EQ(m_sample.number, 7);

    // The fields may come in any order. A name that is too long is cut to 259 characters and
    // accepted, where the binary and XML loaders refuse it.
    EXPECT_EQ(LoadIni("[S]\nNumber=-1\nName=" + std::string(300, 'n')), S_OK);
    EXPECT_EQ(m_sample.Name(), std::wstring(259, L'n'));
    EXPECT_EQ(m_sample.number, -1);
}

TEST_F(Persistence, AnotherParserReadsTheXmlFile)
{
    // The folders do not exist, so the save has to create them.
    const Path file = m_scratch / "new/folders/s.xml";
    // The name and the title, which becomes an attribute, hold characters that must be escaped.
    // The 55 zero bytes make one Base64 line of 72 characters and a second one, "AA==".
    m_sample.name = {L"\u00E9<"};
    m_sample.blob.resize(55);
    ASSERT_EQ(m_front.SaveToXml(file.c_str(), L"a'b\"&<c", m_sample), S_OK);

    // Prints the title where an element has one and otherwise its text. The text goes through
    // ascii(), so the output does not depend on the console's encoding.
    const char* const program = "'import sys, xml.etree.ElementTree as tree\n"
                                "for e in tree.parse(sys.argv[1]).iter():\n"
                                "    print(e.tag, e.get(\"title\") or ascii((e.text or \"\").strip()))'";
    EXPECT_EQ(RunTool({kPython, "-c", program, file}),
              "doc a'b\"&<c\nPARAMETERS ''\nName '\\xe9<'\nNumber '7'\nBlob '" + std::string(72, 'A') + "\\nAA=='\n");
}

TEST_F(Persistence, XmlFieldsMatchInAnyCaseAndEmptyOnesArePassedOver)
{
    // The empty element and the one nested in x are passed over, so the first match with content
    // is nUMBER with 2. The missing name becomes empty and is no error.
    EXPECT_EQ(LoadXml("<Number/><x><Number>1</Number></x>\n<nUMBER>2</nUMBER><Number>3</Number>"), S_OK);
    EXPECT_EQ(m_sample.Name(), L"");
    EXPECT_EQ(m_sample.number, 2);
}

TEST_F(Persistence, BadXmlLeavesTheFieldAlone)
{
    // The fields stand directly under the root here, without the PARAMETERS element.
    WriteText(m_file, "<doc><Name>x</Name></doc>");
    EXPECT_EQ(m_front.LoadFromXml(m_file.c_str(), L"", m_sample), E_FAIL);
    // The name is fine, but the document is cut off, so nothing is taken from it.
    EXPECT_EQ(LoadXml("<Name>x</Name><Number>"), E_FAIL);
    // One character more than the field can hold with its terminator.
    EXPECT_EQ(LoadXml("<Name>" + std::string(260, 'n') + "</Name><Number>1</Number>"), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"old");
    EXPECT_HRESULT_FAILED(LoadXml("<Number>abc</Number>"));
    EXPECT_EQ(m_sample.number, 7);

    m_sample.blob = {1, 2, 3};
    // The field expects 3 bytes, which is "AAAA". The rows are: nothing, a foreign character, a
    // character left over after the third byte, 4 bytes instead of 3, and characters beyond ASCII.
    for (const std::string blob : {"", "AA*A", "AAAAA", "AAAAAA==", "AA\xC3\xA9"})
        EXPECT_EQ(LoadXml("<Number>1</Number><Blob>" + blob + "</Blob>"), E_FAIL) << blob;
    EXPECT_EQ(m_sample.blob, (Bytes{1, 2, 3}));
}

TEST_F(Persistence, XmlDoesNotResolveExternalEntities)
{
    WriteText(m_scratch / "secret", "secret");
    std::string path = (m_scratch / "secret").generic_string();
    // Three spellings of the same file: a full URL, one without the first two characters, which
    // are the drive on Windows, and the bare path. The result of the load does not matter, only
    // that the text never arrives.
    for (const std::string& address : {"file:///" + path, "file://" + path.substr(2), path}) {
        LoadXml("<Name>&e;</Name><Number>1</Number>", "<!DOCTYPE doc [<!ENTITY e SYSTEM '" + address + "'>]>");
        EXPECT_NE(m_sample.Name(), L"secret") << address;
    }
}

TEST_F(Persistence, XmlWithADocumentTypeIsRefused)
{
    // Not even its own entities are expanded, so that a few lines cannot grow into gigabytes.
    EXPECT_EQ(LoadXml("<Name>&e;</Name><Number>1</Number>", "<!DOCTYPE doc [<!ENTITY e 'x'>]>"), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"old");
    EXPECT_EQ(m_sample.number, 7);
}

TEST_F(Persistence, AnXmlBackEndServesOneDirection)
{
    const auto backEnd = MakeCom<CVXXMLFilePersistence>(m_file.wstring(), L"");
    const SettingsField field{&m_sample.number, sizeof m_sample.number, L"Number", FieldKind::Scalar, VT_I4};
    // The first call sets the direction, so the same object refuses to read afterwards.
    EXPECT_EQ(backEnd->Write(field), S_OK);
    EXPECT_EQ(backEnd->Read(field), E_FAIL);
}

TEST_F(Persistence, TheRegistryFormsRefuseWhatDoesNotMatch)
{
    const auto load = [&] { return m_front.LoadFromRegistryReadable(HKEY_CURRENT_USER, kKey, m_sample); };
    EXPECT_EQ(load(), E_FAIL);
    UniqueKey key;
    ASSERT_EQ(OpenKey(HKEY_CURRENT_USER, kKey, KEY_WRITE, key), S_OK);

    // Too long by one character, so the load stops at the name and does not reach the number.
    SetStringValue(key.Get(), L"Name", std::wstring(260, L'n'));
    // In memory this DWORD looks like the text "1" with its terminator. A loader that ignored the
    // type would take it for a valid number.
    SetDwordValue(key.Get(), L"Number", '1');
    EXPECT_EQ(load(), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"old");

    // Two characters and half of a third, with no terminator. The registry stores such data as
    // given; the load takes "ab", drops the odd byte and then fails at the number.
    const BYTE unterminated[] = {'a', 0, 'b', 0, 'c'};
    RegSetValueExW(key.Get(), L"Name", 0, REG_SZ, unterminated, sizeof unterminated);
    EXPECT_EQ(load(), E_FAIL);
    EXPECT_EQ(m_sample.Name(), L"ab");
    EXPECT_EQ(m_sample.number, 7);

    // With the number now valid, the blob is what fails: 5 bytes are stored where the field has 4.
    SetStringValue(key.Get(), L"Number", L"1");
    RegWriteBinary(HKEY_CURRENT_USER, kKey, L"Blob", Bytes(5));
    m_sample.blob = {1, 2, 3, 4};
    EXPECT_EQ(load(), E_FAIL);
    EXPECT_EQ(m_sample.blob, (Bytes{1, 2, 3, 4}));

    // The one binary value: of another size than the current record, and of that size but claiming more.
    Bytes record(m_front.GetSaveSize(m_sample));
    // Read as a length this claims 100 characters, 200 bytes, which is far more than the record
    // holds.
    record[0] = 100;
    for (const Bytes& value : {Bytes(record.size() + 2), record}) {
        RegWriteBinary(HKEY_CURRENT_USER, kKey, L"All", value);
        EXPECT_EQ(m_front.LoadFromRegistry(HKEY_CURRENT_USER, kKey, L"All", m_sample), E_FAIL);
        EXPECT_EQ(m_sample.Name(), L"ab");
    }
}

} // namespace
} // namespace vorn::test
