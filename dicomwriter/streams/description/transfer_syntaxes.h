// The transfer syntaxes of video streams (PS3.5, A.4.5 and A.4.6).
#pragma once

namespace vorn {

inline constexpr wchar_t kMpeg2MainLevelSyntax[] = L"1.2.840.10008.1.2.4.100";
inline constexpr wchar_t kMpeg2HighLevelSyntax[] = L"1.2.840.10008.1.2.4.101";
inline constexpr wchar_t kH264Syntax[] = L"1.2.840.10008.1.2.4.102";
inline constexpr wchar_t kH264BluRaySyntax[] = L"1.2.840.10008.1.2.4.103";

} // namespace vorn
