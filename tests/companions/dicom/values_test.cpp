/*
 * Checks how values are converted on their way into a DICOM element and back out, judging stored
 * ones by the bytes in the saved file. Stored runs one setter on an element that already holds a
 * value and returns either the saved bytes or kRefused, after checking that a refusal left the old
 * value in place. The tables feed it text, numbers and moments for different VRs. The last two
 * tests keep their own data sets, to read values by index and to have pydicom decode names in
 * several character sets.
 */
#include "tests/companions/dicom/data_set.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn::test {
namespace {

using namespace std::string_literals;

// Odd groups are private in DICOM, so this one tag can be inserted with whichever VR a case needs.
constexpr uint32_t kPrivate = 0x00091001;
// An empty optional is not an empty string: storing "" in a CS succeeds and gives "", which must
// not compare equal to a refusal.
const std::optional<std::string> kRefused;

// The bytes of the data set's last element, as they stand at the end of its file.
std::string SavedValue(DataSet& dataSet, const VDicomElement* element)
{
    const Scratch scratch;
    EXPECT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
    const std::string file = ReadText(scratch / "file");
    // The element's own length decides how much of the tail is taken, so padding is part of the
    // result: "RGB" comes back as the four bytes "RGB ".
    return file.substr(file.size() - element->length);
}

// Stores into an element that has a value already, which a refusal must leave alone.
template <class Store>
std::optional<std::string> Stored(const char* vr, Store store)
{
    DataSet dataSet;
    VDicomElement* const element = dataSet.Insert(kPrivate, vr);
    // Eight characters are an even length, so the old value reads back without padding.
    V_DicomSetBinaryValue(dataSet, element, "previous", 8);
    if (store(dataSet, element))
        return SavedValue(dataSet, element);
    EXPECT_EQ(SavedValue(dataSet, element), "previous");
    return kRefused;
}

TEST(DicomValues, TextTakesTheFormOfItsVr)
{
    // Values are padded to even length, text with a space and UI with a zero byte. Binary numbers
    // are little-endian: US 256 is 00 01, and AT 00181063 swaps within each half, giving 18 00 63
    // 10. A DS longer than 16 characters is rounded to fit, as -123456789012.345678 is to
    // -123456789012.35, while a shorter one keeps its spelling, zeros included. TM drops digits
    // after the sixth decimal. Refusals probe limits: 2147483648 is one above the signed 32-bit
    // range, and 1e39 exceeds a float.
    const struct {
        const char* vr;
        std::wstring text;
        std::optional<std::string> stored;
    } kCases[] = {
        {"DA", L"11/10/1965", "19651110"},
        {"DA", L"2/29/2024\\20000908", "20240229\\20000908 "},
        {"DA", L"2/29/2023", kRefused},
        {"DA", L"202402", kRefused},
        {"TM", L"12:00:01.0", "120001.0"},
        {"TM", L"9:05", "0905"},
        {"TM", L"235959.1234567", "235959.123456 "},
        {"TM", L"24:00:00", kRefused},
        {"DT", L"12/31/2024 23:59:58.5", "20241231235958.5"},
        {"DT", L"202412312359-0500", "202412312359-0500 "},
        {"DT", L"2024", "2024"},
        {"DS", L"1.000000\\-2e3", "1.000000\\-2e3 "},
        {"DS", L"-123456789012.345678", "-123456789012.35"},
        {"DS", L"0.000000000000000000123456789012345", "1.2345678901e-19"},
        {"DS", L"nan", kRefused},
        {"IS", L" +100000 ", "100000"},
        {"IS", L"1.5", kRefused},
        {"IS", L"2147483648", kRefused},
        {"US", L"256\\0\\65535", "\0\1\0\0\xFF\xFF"s},
        {"US", L"65536", kRefused},
        {"US", L"12 monkeys", kRefused},
        {"SS", L"-2", "\xFE\xFF"},
        {"FL", L"1.5", "\0\0\xC0\x3F"s},
        {"FL", L"1e39", kRefused},
        {"AT", L"00181063", "\x18\0\x63\x10"s},
        {"OB", L"01\\fF", "\1\xFF"},
        {"UI", L"1.2.3", "1.2.3\0"s},
        {"UI", std::wstring(65, L'1'), kRefused},
        {"CS", L"RGB", "RGB "},
        {"CS", L"rgb", kRefused},
        {"CS", L"", ""},
        {"AS", L"42", kRefused},
        {"SH", std::wstring(17, L'x'), kRefused},
        {"LO", L"two\nlines", kRefused},
        {"LT", L"two\nlines", "two\nlines "},
    };
    for (const auto& test : kCases) {
        const auto store = [&](DataSet& dataSet, VDicomElement* element) {
            return V_DicomSetConvertValue(dataSet, element, test.text.c_str(), 1);
        };
        EXPECT_EQ(Stored(test.vr, store), test.stored) << test.vr << ' ' << testing::PrintToString(test.text);
    }
}

TEST(DicomValues, NumbersAndMomentsTakeTheFormOfTheirVr)
{
    // The element type is deduced from the list and decides the pointer that the setter gets. That
    // is why the short values below are spelled uint16_t{...}; a bare 0xFFFE would be deduced as
    // int.
    const auto stored = []<class Value>(const char* vr, auto set, std::initializer_list<Value> values) {
        return Stored(vr, [&](DataSet& dataSet, VDicomElement* element) {
            return set(dataSet, element, values.begin(), values.size());
        });
    };
    EXPECT_EQ(stored("DS", V_DicomSetDoubleValue, {33.33, 40.0}), "33.33\\40");
    // 142.857142857142857... is rounded to the 16 characters that a DS may have.
    EXPECT_EQ(stored("DS", V_DicomSetDoubleValue, {1000.0 / 7}), "142.857142857143");
    EXPECT_EQ(stored("DS", V_DicomSetDoubleValue, {HUGE_VAL}), kRefused);
    EXPECT_EQ(stored("IS", V_DicomSetLongValue, {-7, 100000}), "-7\\100000 ");
    EXPECT_EQ(stored("AT", V_DicomSetLongValue, {0x00181063}), "\x18\0\x63\x10"s);
    // A UL takes the 32 bits of -1 as they are, but a US has no room for them and refuses.
    EXPECT_EQ(stored("UL", V_DicomSetLongValue, {-1}), "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(stored("US", V_DicomSetLongValue, {-1}), kRefused);
    EXPECT_EQ(stored("LO", V_DicomSetLongValue, {1}), kRefused);
    EXPECT_EQ(stored("SS", V_DicomSetShortValue, {uint16_t{0xFFFE}}), "\xFE\xFF");
    // Shorts count as unsigned when written as text, so 0xFFFE becomes 65534, whereas the SS above
    // just keeps the bits.
    EXPECT_EQ(stored("IS", V_DicomSetShortValue, {uint16_t{0xFFFE}}), "65534 ");

    const VDicomDateTime moment = {2004, 9, 8, 7, 6, 5, 40};
    // The last field counts millionths of a second and is filled up to six digits: 40 becomes
    // .000040.
    EXPECT_EQ(stored("DT", V_DicomSetDateTimeValue, {moment}), "20040908070605.000040 ");
    EXPECT_EQ(stored("DA", V_DicomSetDateTimeValue, {moment}), "20040908");
    // An all-zero moment has month 0 and day 0, which is no date.
    EXPECT_EQ(stored("DT", V_DicomSetDateTimeValue, {VDicomDateTime{}}), kRefused);
}

TEST(DicomValues, ValuesAreReadByIndexAndCount)
{
    DataSet dataSet;
    // IS keeps its numbers as text and SL as binary; reading must not show the difference.
    for (const char* vr : {"IS", "SL"}) {
        VDicomElement* const element = dataSet.Insert(kPrivate, vr);
        ASSERT_TRUE(V_DicomSetStringValue(dataSet, element, L"10\\-20\\30", 3, 0));
        EXPECT_EQ(V_DicomGetCountValue(dataSet, element), 3u);
        // A count of 0 means all values from the index on, here the second and third.
        EXPECT_STREQ(V_DicomGetConvertValue(dataSet, element, 1, 0), L"-20\\30");
        EXPECT_EQ(V_DicomGetLongValue(dataSet, element, 1, 2)[1], 30);
        // Only two values are left from index 1, so asking for three yields null rather than a
        // shorter array.
        EXPECT_EQ(V_DicomGetLongValue(dataSet, element, 1, 3), nullptr);

        // Freeing the value leaves the element itself in place, with length 0 and no text.
        V_DicomFreeValue(dataSet, element);
        EXPECT_EQ(element->length, 0u);
        EXPECT_EQ(V_DicomGetCountValue(dataSet, element), 0u);
        EXPECT_EQ(dataSet.Text(element), std::nullopt);
    }
}

TEST(DicomValues, TextIsStoredInTheCharacterSetOfTheDataSet)
{
    // A null read means that the name cannot be written in that character set and must be refused.
    // With an empty character set, the data set is expected to declare ISO_IR 192 by itself.
    const struct {
        const wchar_t* characterSet;
        const wchar_t* name;
        const char* read;
    } kCases[] = {
        {L"ISO_IR 100", L"Müller^Zoë", "ISO_IR 100 Müller^Zoë"},
        {L"ISO 2022 IR 144", L"Иванов", "ISO 2022 IR 144 Иванов"},
        {L"GBK", L"王^乗", "GBK 王^乗"}, // the last character ends in the byte of a backslash
        {L"", L"山田^𠮷", "ISO_IR 192 山田^𠮷"},
        {L"ISO_IR 100", L"Dvořák", nullptr},
        {L"ISO_IR 13", L"山田", nullptr},
    };
    for (const auto& test : kCases) {
        DataSet dataSet;
        dataSet.Set(kCharacterSet, test.characterSet);
        // The name lies in an item of a sequence, so its character set has to be found at the top
        // level of the data set.
        VDicomElement* const name =
            dataSet.Insert(kPatientName, "PN", dataSet.Insert(kItem, "SQ", dataSet.Insert(kAnatomicRegions, "SQ")));
        ASSERT_EQ(V_DicomSetConvertValue(dataSet, name, test.name, 1) != 0, test.read != nullptr);
        if (!test.read)
            continue;
        EXPECT_EQ(dataSet.Text(name), test.name);
        // A count of 1 shows that the backslash byte inside the GBK character was not taken for a
        // separator between values.
        EXPECT_EQ(V_DicomGetCountValue(dataSet, name), 1u);

        const Scratch scratch;
        ASSERT_EQ(dataSet.Save(scratch / "file"), V_DICOM_SUCCESS);
        // get_item hands out the raw element, so its bytes are decoded here with the encoding
        // pydicom derived for the item; strip removes the padding.
        EXPECT_EQ(Pydicom(scratch / "file", "item = ds.AnatomicRegionSequence[0]\n"
                                            "print(ds.SpecificCharacterSet, item.get_item('PatientName').value"
                                            ".decode(item.read_encoding[0]).strip())"),
                  test.read);
    }
}

} // namespace
} // namespace vorn::test
