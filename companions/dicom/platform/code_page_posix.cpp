/*
 * Converts text with iconv, for which it builds encoding names from code page numbers. An unknown
 * name or a failed conversion gives nullopt.
 */
#include "companions/dicom/platform/code_page.h"

#include <iconv.h>

#include <memory>

namespace vorn::dicom::code_page {
namespace {

constexpr char kWide[] = "WCHAR_T";

std::string NameOf(unsigned codePage)
{
    // These two are tested first because their numbers also lie above kIso8859. Below, 28592 gives
    // ISO-8859-2 and 932 gives CP932.
    if (codePage == kUtf8)
        return "UTF-8";
    if (codePage == kGb18030)
        return "GB18030";
    return codePage > kIso8859 ? "ISO-8859-" + std::to_string(codePage - kIso8859) : "CP" + std::to_string(codePage);
}

template <class To, class From>
std::optional<std::basic_string<To>> Convert(const std::string& to, const std::string& from,
                                             std::basic_string_view<From> input)
{
    iconv_t handle = iconv_open(to.c_str(), from.c_str());
    if (handle == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    const std::unique_ptr<void, decltype(&iconv_close)> owner(handle, iconv_close);

    // The output can't grow during the conversion, and iconv fails when it runs out of room.
    constexpr size_t kMostUnitsPerCharacter = 4;
    std::basic_string<To> output(input.size() * kMostUnitsPerCharacter, 0);
    char* source = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
    char* target = reinterpret_cast<char*>(output.data());
    size_t sourceLeft = input.size() * sizeof(From);
    size_t targetLeft = output.size() * sizeof(To);
    if (iconv(handle, &source, &sourceLeft, &target, &targetLeft) == static_cast<size_t>(-1))
        return std::nullopt;
    // The space left is in bytes and the string's size in units. Encoding 3 ASCII letters to UTF-8
    // reserves 12 units, leaves 9 and returns 3.
    output.resize(output.size() - targetLeft / sizeof(To));
    return output;
}

} // namespace

std::optional<std::string> Encode(unsigned codePage, std::wstring_view text)
{
    return Convert<char>(NameOf(codePage), kWide, text);
}

std::optional<std::wstring> Decode(unsigned codePage, std::string_view bytes)
{
    return Convert<wchar_t>(kWide, NameOf(codePage), bytes);
}

} // namespace vorn::dicom::code_page
