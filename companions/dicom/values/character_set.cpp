/*
 * Stores and reads text in the character set that the data set declares. StoreWords writes ASCII
 * as it is, encodes other text in the declared set, and declares UTF-8 where no set is named.
 * StoredWords goes the opposite way and gives nothing where it cannot decode. Both look the
 * declaration up from the element outwards and use its first value only.
 */
#include "companions/dicom/values/character_set.h"

#include "companions/dicom/error.h"
#include "companions/dicom/model/tree_walk.h"
#include "companions/dicom/platform/code_page.h"
#include "companions/dicom/values/ascii.h"

namespace vorn::dicom {
namespace {

using namespace code_page;

constexpr std::string_view kUtf8Term = "ISO_IR 192";
constexpr char kEscape = 0x1B;

struct CharacterSet {
    std::string_view term;
    unsigned codePage;
    bool isSingleByte; // the code page may have more than the set has
};

constexpr CharacterSet kCharacterSets[] = {
    {"ISO_IR 100", kIso8859 + 1, true},  {"ISO_IR 101", kIso8859 + 2, true}, {"ISO_IR 109", kIso8859 + 3, true},
    {"ISO_IR 110", kIso8859 + 4, true},  {"ISO_IR 144", kIso8859 + 5, true}, {"ISO_IR 127", kIso8859 + 6, true},
    {"ISO_IR 126", kIso8859 + 7, true},  {"ISO_IR 138", kIso8859 + 8, true}, {"ISO_IR 148", kIso8859 + 9, true},
    {"ISO_IR 203", kIso8859 + 15, true}, {"ISO_IR 13", kShiftJis, true},     {"ISO_IR 166", kThai, true},
    {kUtf8Term, kUtf8, false},           {"GB18030", kGb18030, false},       {"GBK", kGbk, false},
};

std::string DeclaredSet(const Element& element)
{
    return StoredText(element.FindInScope(tag::SpecificCharacterSet));
}

// The set that is in force at the start of a value; null when that is ASCII alone, or unknown.
const CharacterSet* InitialSet(std::string_view declared)
{
    // "ISO 2022 IR 100" becomes "ISO_IR 100", so one row of the table serves both spellings.
    constexpr std::string_view kWithExtensions = "ISO 2022 IR";
    std::string term = Trim(Split(declared).front());
    if (term.starts_with(kWithExtensions))
        term = "ISO_IR" + term.substr(kWithExtensions.size());
    for (const CharacterSet& set : kCharacterSets) {
        if (set.term == term)
            return &set;
    }
    return nullptr;
}

std::string EncodeExactly(const CharacterSet* set, std::wstring_view text)
{
    Require(set != nullptr);
    const std::optional<std::string> bytes = Encode(set->codePage, text);
    // Decoding again shows whether the code page replaced a character it lacks. The size check
    // refuses characters that the code page has but the set does not: a kanji takes two bytes in
    // Shift-JIS, so it fails under ISO_IR 13.
    Require(bytes && Decode(set->codePage, *bytes) == text && (!set->isSingleByte || bytes->size() == text.size()));
    return *bytes;
}

// An empty declaration is filled where it stands, since it would hide one made further out.
void DeclareUtf8(Element& element)
{
    // Called only when the declared set is empty, so an element found here has no value to lose.
    Element* const empty = element.FindInScope(tag::SpecificCharacterSet);
    Element& item = empty ? *empty->Parent() : DataSetOf(element);
    StoreText(item.Insert(tag::SpecificCharacterSet, vr::CS), kUtf8Term);
}

} // namespace

void StoreWords(Element& element, std::wstring_view text)
{
    // ASCII needs no declaration, so it can be stored even where the declared set is unknown.
    if (IsAscii(text))
        return StoreText(element, Narrow(text));

    const std::string declared = DeclaredSet(element);
    // Encoding comes before any change: if it throws, neither the declaration nor the element has
    // been touched.
    const std::string bytes = EncodeExactly(InitialSet(declared.empty() ? kUtf8Term : declared), text);
    if (declared.empty())
        DeclareUtf8(element);
    StoreText(element, bytes);
}

std::optional<std::wstring> StoredWords(const Element& element)
{
    const std::string bytes = StoredText(&element);
    // An escape switches to another set in the middle of a value, which is not decoded here.
    if (bytes.find(kEscape) != std::string::npos)
        return std::nullopt;
    // Widen maps each byte to one character, so this test finds any byte above 0x7F. Only such
    // values need a known set; without one the result is empty.
    if (std::wstring plain = Widen(bytes); IsAscii(plain))
        return plain;
    const CharacterSet* const set = InitialSet(DeclaredSet(element));
    return set ? Decode(set->codePage, bytes) : std::nullopt;
}

} // namespace vorn::dicom
