/*
 * Turns text into the value of an element and back, as the content of its VR demands. Words are
 * checked and stored in the data set's character set, the values of other text VRs are each
 * brought to their proper form, and binary VRs are parsed into numbers and handed to the number
 * code. On each path storing comes last, after the values have been checked, so a refused one
 * leaves the element as it was.
 */
#include "companions/dicom/values/text.h"

#include "companions/dicom/error.h"
#include "companions/dicom/values/ascii.h"
#include "companions/dicom/values/character_set.h"
#include "companions/dicom/values/moments.h"
#include "companions/dicom/values/numbers.h"

#include <algorithm>
#include <charconv>

namespace vorn::dicom {
namespace {

// Holds for each of the groups that "=" separates in a PN, not for the whole name.
constexpr size_t kMaxNameGroupCharacters = 64;

template <class Char>
std::vector<std::basic_string<Char>> SplitValues(const VrTraits& traits, const std::basic_string<Char>& text)
{
    // Empty text means no values, not one empty value.
    if (text.empty())
        return {};
    // In the long texts a backslash is an ordinary character and separates nothing.
    return traits.IsSingleText() ? std::vector{text} : Split<Char>(text);
}

bool IsShortEnough(const VrTraits& traits, size_t characters)
{
    // A maximum of 0 stands for no limit.
    return traits.maxCharacters == 0 || characters <= traits.maxCharacters;
}

bool ConsistsOf(const std::string& text, std::string_view characters)
{
    return text.find_first_not_of(characters) == std::string::npos;
}

bool IsHexadecimal(const VrTraits& traits)
{
    return traits.content == Content::Tags || traits.content == Content::Opaque;
}

double ParseHexadecimal(const std::string& text)
{
    const std::string digits = Trim(text);
    const char* const end = digits.data() + digits.size();
    uint32_t number = 0;
    const std::from_chars_result result = std::from_chars(digits.data(), end, number, 16);
    // Anything left over, such as the "x" of "0x10", is refused, and so is a number beyond 32
    // bits. Narrower VRs are checked later by SetNumbers: "1FF" passes here but does not fit an
    // OB.
    Require(result.ec == std::errc() && result.ptr == end);
    return number;
}

std::string FormatHexadecimal(uint32_t number, size_t bytes)
{
    std::string digits(bytes * 2, '0');
    // Fills the digits from the right, so the zeros in front remain: 0x181063 in 4 bytes gives
    // "00181063".
    for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, number >>= 4)
        *digit = "0123456789ABCDEF"[number & 0xF];
    return digits;
}

bool IsCode(Vr vr, const std::string& text)
{
    switch (vr) {
    case vr::CS:
        return ConsistsOf(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _");
    case vr::UI:
        return ConsistsOf(text, "0123456789.");
    case vr::AS:
        // Three digits and a unit, as in "034Y".
        return text.size() == 4 && ConsistsOf(text.substr(0, 3), "0123456789") && ConsistsOf(text.substr(3), "DWMY");
    default:
        return std::ranges::all_of(text, [](char character) { return character >= ' ' && character <= '~'; });
    }
}

// One value of a VR whose text is ASCII.
std::string ProperForm(const VrTraits& traits, const std::string& text)
{
    // An empty value among several is valid and keeps its place.
    if (text.empty())
        return text;
    if (traits.content == Content::Moment)
        return FormatMoment(traits.vr, text);
    if (traits.content == Content::Numeral) {
        const double number = ParseNumber(text);
        // A DS that fits keeps the caller's own digits, so "1.50" stays "1.50"; parsing it has
        // still proved that it is a number. An IS is always written anew: "1e2" becomes "100".
        return traits.vr == vr::DS && IsShortEnough(traits, text.size()) ? text : FormatNumeral(traits.vr, number);
    }
    Require(IsCode(traits.vr, text) && IsShortEnough(traits, text.size()));
    return text;
}

// Only the long texts may have line breaks and tabs, and escapes are not the caller's to make.
bool AreWords(const VrTraits& traits, const std::wstring& text)
{
    // Backslashes need no check here, as the text has already been split at them where they
    // separate values.
    const std::wstring_view controls = traits.IsSingleText() ? L"\t\n\f\r" : L"";
    const auto isAllowed = [controls](wchar_t character) {
        return character >= L' ' || controls.find(character) != std::wstring_view::npos;
    };
    const auto isNameGroup = [](const std::wstring& group) { return group.size() <= kMaxNameGroupCharacters; };
    return IsShortEnough(traits, text.size()) && std::ranges::all_of(text, isAllowed) &&
           (traits.vr != vr::PN || std::ranges::all_of(Split<wchar_t>(text, '='), isNameGroup));
}

void SetWords(Element& element, const VrTraits& traits, const std::wstring& text)
{
    for (const std::wstring& value : SplitValues(traits, text))
        Require(AreWords(traits, value));
    // The values were split only for the checks; the text is stored whole, with its separators.
    StoreWords(element, text);
}

void SetAscii(Element& element, const VrTraits& traits, const std::string& text)
{
    std::vector<std::string> values = SplitValues(traits, text);
    // Spaces around each value go before the check, since they would fail it in a UI or a date.
    for (std::string& value : values)
        value = ProperForm(traits, Trim(value));
    StoreText(element, Join<std::string>(values));
}

void SetBinary(Element& element, const VrTraits& traits, const std::string& text)
{
    std::vector<double> numbers;
    for (const std::string& value : SplitValues(traits, text))
        numbers.push_back(IsHexadecimal(traits) ? ParseHexadecimal(value) : ParseNumber(value));
    SetNumbers(element, numbers);
}

} // namespace

// Narrow applies only outside Words, where the proper forms are ASCII.
void SetText(Element& element, std::wstring_view text)
{
    const VrTraits& traits = TraitsOf(element.vr);
    if (traits.content == Content::Words)
        SetWords(element, traits, std::wstring(text));
    else if (traits.IsText())
        SetAscii(element, traits, Narrow(text));
    else
        SetBinary(element, traits, Narrow(text));
}

std::vector<std::wstring> GetTexts(const Element& element)
{
    const VrTraits& traits = TraitsOf(element.vr);
    std::vector<std::wstring> values;
    if (traits.IsText()) {
        const std::optional<std::wstring> text = StoredWords(element);
        Require(text.has_value());
        for (const std::wstring& value : SplitValues(traits, *text))
            values.push_back(TrimEnd(value));
    } else {
        for (const double number : GetNumbers(element))
            values.push_back(
                Widen(IsHexadecimal(traits) ? FormatHexadecimal(number, traits.valueSize) : FormatNumber(number)));
    }
    return values;
}

uint32_t CountValues(const Element& element)
{
    const VrTraits& traits = TraitsOf(element.vr);
    // The size alone gives the count, so large pixel data need not be read.
    if (!traits.IsText())
        return element.GetValue().Size() / traits.valueSize;

    // In some character sets the byte of the backslash also occurs inside other characters.
    return SplitValues(traits, StoredWords(element).value_or(Widen(StoredText(&element)))).size();
}

} // namespace vorn::dicom
