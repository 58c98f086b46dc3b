/*
 * Converts between doubles and the values of numeric VRs. Binary VRs go through one switch that
 * picks the C++ type for encoding and decoding alike; IS and DS go through a parser and a
 * formatter. The range check runs in both directions, so a 64-bit integer that a double might
 * round is refused instead of altered.
 */
#include "companions/dicom/values/numbers.h"

#include "companions/dicom/error.h"
#include "companions/dicom/values/ascii.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vorn::dicom {
namespace {

// Beyond this a double no longer tells neighbouring integers apart.
constexpr double kLargestExact = 0x1p53 - 1;

// Calls `use` with a zero of the type in which a binary VR holds its values.
template <class Use>
void WithNumberType(Vr vr, Use use)
{
    switch (vr) {
    case vr::OB:
    case vr::UN:
        return use(uint8_t{});
    case vr::US:
    case vr::OW:
        return use(uint16_t{});
    case vr::UL:
    case vr::OL:
    case vr::AT:
        return use(uint32_t{});
    case vr::UV:
    case vr::OV:
        return use(uint64_t{});
    case vr::SS:
        return use(int16_t{});
    case vr::SL:
        return use(int32_t{});
    case vr::SV:
        return use(int64_t{});
    case vr::FL:
    case vr::OF:
        return use(float{});
    case vr::FD:
    case vr::OD:
        return use(double{});
    default:
        throw Error(V_DICOM_ERROR_PARAMETER);
    }
}

template <class Number>
bool Fits(double number)
{
    using Limits = std::numeric_limits<Number>;
    // As a double, the maximum of a 64-bit integer rounds up to a power of two that the type
    // cannot hold. For those types it is the limit of kLargestExact that keeps the cast in range.
    constexpr auto kLeast = static_cast<double>(Limits::lowest());
    constexpr auto kMost = static_cast<double>(Limits::max());
    if constexpr (Limits::is_integer)
        return IsWhole(number, kLeast, kMost) && std::abs(number) <= kLargestExact;
    else
        return !std::isfinite(number) || (number >= kLeast && number <= kMost);
}

// A tag is stored as two 16-bit numbers, group first, but in one little-endian 32-bit number the
// low half, the element, comes first. The swap undoes itself, so encoding and decoding share it.
void SwapHalvesOfTags(Bytes& bytes)
{
    for (size_t offset = 0; offset + sizeof(Tag) <= bytes.size(); offset += sizeof(Tag))
        std::swap_ranges(&bytes[offset], &bytes[offset + 2], &bytes[offset + 2]);
}

Bytes EncodeBinary(Vr vr, std::span<const double> numbers)
{
    Bytes bytes;
    WithNumberType(vr, [&]<class Number>(Number) {
        for (const double number : numbers) {
            // The check must come before the cast, which is undefined for a number out of range.
            Require(Fits<Number>(number));
            AppendNumber(bytes, static_cast<Number>(number));
        }
    });
    if (vr == vr::AT)
        SwapHalvesOfTags(bytes);
    return bytes;
}

std::vector<double> DecodeBinary(Vr vr, Bytes bytes)
{
    if (vr == vr::AT)
        SwapHalvesOfTags(bytes);
    std::vector<double> numbers;
    WithNumberType(vr, [&]<class Number>(Number) {
        // Bytes at the end that do not fill a number are passed over: 5 bytes of US give two
        // numbers.
        for (size_t offset = 0; offset + sizeof(Number) <= bytes.size(); offset += sizeof(Number)) {
            numbers.push_back(static_cast<double>(NumberAt<Number>(&bytes[offset])));
            Require(Fits<Number>(numbers.back()));
        }
    });
    return numbers;
}

template <class... Format>
std::string ToText(double number, Format... format)
{
    char text[32];
    return {text, std::to_chars(std::begin(text), std::end(text), number, format...).ptr};
}

} // namespace

double ParseNumber(const std::string& text)
{
    const std::string trimmed = Trim(text);
    // std::from_chars takes a minus but no plus, so a plus is skipped here. In "+-5" it stays, and
    // the parse fails.
    const bool hasPlus = trimmed.starts_with('+') && !trimmed.starts_with("+-");
    const char* const end = trimmed.data() + trimmed.size();
    double number = 0;
    const std::from_chars_result result = std::from_chars(trimmed.data() + (hasPlus ? 1 : 0), end, number);
    // The whole text must be used up, and "inf" and "nan", which std::from_chars reads, are
    // refused.
    Require(result.ec == std::errc() && result.ptr == end && std::isfinite(number));
    return number;
}

std::string FormatNumber(double number, size_t maxCharacters)
{
    // The shortest form of 100000 has an exponent, which an integer string must not have.
    const bool whole = IsWhole(number, -kLargestExact, kLargestExact);
    std::string text = whole ? std::to_string(static_cast<int64_t>(number)) : ToText(number);
    // Drops one significant digit at a time, from 15 down, until the text fits. For a DS of 16
    // characters, 1/3 goes from "0.3333333333333333" (18) through 15 digits (17) to 14 digits
    // (16).
    for (int digits = std::numeric_limits<double>::digits10; text.size() > maxCharacters; --digits)
        text = ToText(number, std::chars_format::general, digits);
    return text;
}

std::string FormatNumeral(Vr vr, double number)
{
    // An IS takes whole numbers of 32 bits only; a DS takes any finite number.
    Require(vr == vr::IS ? Fits<int32_t>(number) : std::isfinite(number));
    return FormatNumber(number, TraitsOf(vr).maxCharacters);
}

bool IsWhole(double number, double least, double most)
{
    // NaN fails the comparisons and so is not whole.
    return number >= least && number <= most && number == std::trunc(number);
}

// All numbers are converted before the element is touched, so one that does not fit leaves the old
// value.
void SetNumbers(Element& element, std::span<const double> numbers)
{
    if (TraitsOf(element.vr).content != Content::Numeral)
        return element.SetValue(EncodeBinary(element.vr, numbers));

    std::vector<std::string> values;
    for (const double number : numbers)
        values.push_back(FormatNumeral(element.vr, number));
    StoreText(element, Join<std::string>(values));
}

std::vector<double> GetNumbers(const Element& element)
{
    if (TraitsOf(element.vr).content != Content::Numeral)
        return DecodeBinary(element.vr, element.GetValue().ReadAll());

    std::vector<double> numbers;
    if (const std::string text = StoredText(&element); !text.empty()) {
        for (const std::string& value : Split<char>(text))
            numbers.push_back(ParseNumber(value));
    }
    return numbers;
}

// A refusal while reading becomes nothing, as do an empty value, -1 and 2.5, so callers have a
// single case to handle.
std::optional<uint32_t> CountIn(const Element* element)
{
    try {
        const std::vector<double> numbers = element ? GetNumbers(*element) : std::vector<double>();
        if (!numbers.empty() && Fits<uint32_t>(numbers[0]))
            return static_cast<uint32_t>(numbers[0]);
        return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace vorn::dicom
