// Four-character codes, and the media subtypes that are made from them.
#pragma once

#include <windows.h>

namespace vorn {

constexpr DWORD FourCc(const char (&code)[5])
{
    return BYTE(code[0]) | BYTE(code[1]) << 8 | BYTE(code[2]) << 16 | DWORD{BYTE(code[3])} << 24;
}

constexpr GUID FourCcSubtype(DWORD fourCc)
{
    return {fourCc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

constexpr GUID FourCcSubtype(const char (&code)[5])
{
    return FourCcSubtype(FourCc(code));
}

// Grey video of more than 8 bits. Its bitmap header is extended by a description of the grey values.
inline constexpr DWORD kFourCcGrey = FourCc("VGRY");

} // namespace vorn
