// The system's conversions between wide text and encoded text. Encodings go by their Windows code page numbers.
#pragma once

#include <optional>
#include <string>

namespace vorn::dicom::code_page {

inline constexpr unsigned kThai = 874;
inline constexpr unsigned kShiftJis = 932;
inline constexpr unsigned kGbk = 936;
inline constexpr unsigned kIso8859 = 28590; // plus the number of the part
inline constexpr unsigned kGb18030 = 54936;
inline constexpr unsigned kUtf8 = 65001;

// A character that the code page lacks gives nothing, or a substitute: decode the result to be sure.
std::optional<std::string> Encode(unsigned codePage, std::wstring_view text);
std::optional<std::wstring> Decode(unsigned codePage, std::string_view bytes);

} // namespace vorn::dicom::code_page
