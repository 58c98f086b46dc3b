#include "common/settings/encoders/hexadecimal.h"

namespace vorn {

std::string HexDigits(std::uint8_t byte)
{
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

int HexDigitValue(std::uint8_t character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    return -1;
}

void CVXBinaryEncoder::EncodeInto(Input bytes, Sink& sink)
{
    for (const std::uint8_t byte : bytes) {
        if (!sink.MakeRoom(2))
            return;
        sink.Put(HexDigits(byte));
    }
}

void CVXBinaryEncoder::DecodeInto(Input text, Sink& sink)
{
    for (; text.size() >= 2; text = text.subspan(2)) {
        const int high = HexDigitValue(text[0]);
        const int low = HexDigitValue(text[1]);
        if (high < 0 || low < 0)
            break;
        sink.Put(high << 4 | low);
    }
    if (!text.empty())
        sink.Put((HexDigitValue(text[0]) & 0x0F) << 4);
}

} // namespace vorn
