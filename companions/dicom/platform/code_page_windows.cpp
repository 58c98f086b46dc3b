/*
 * Converts text with the Windows API, asking for the length first and then filling a string of
 * that size.
 */
#include "companions/dicom/platform/code_page.h"

#include <windows.h>

namespace vorn::dicom::code_page {
namespace {

// Calls a conversion once for the length and once for the text.
template <class Text, class Conversion>
std::optional<Text> Convert(Conversion convert)
{
    Text text(convert(nullptr, 0), 0);
    // Both API calls report failure as 0, and a source of length 0 makes them fail too, so an
    // empty text gives nullopt.
    if (text.empty() || convert(text.data(), static_cast<int>(text.size())) == 0)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> Encode(unsigned codePage, std::wstring_view text)
{
    return Convert<std::string>([&](char* output, int size) {
        return WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), output, size, nullptr,
                                   nullptr);
    });
}

std::optional<std::wstring> Decode(unsigned codePage, std::string_view bytes)
{
    return Convert<std::wstring>([&](wchar_t* output, int size) {
        // The flag makes malformed bytes fail instead of being dropped or replaced.
        return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), output,
                                   size);
    });
}

} // namespace vorn::dicom::code_page
