// Two hexadecimal digits to the byte.
#pragma once

#include "common/settings/encoders/encoder.h"

#include <string>

namespace vorn {

// In upper case, the high nibble first.
std::string HexDigits(std::uint8_t byte);

// Of either case; -1 for any other character.
int HexDigitValue(std::uint8_t character);

// Decode stops at the first pair that is not two digits. The first character of that pair, or one left over, still
// gives the high nibble of a last byte.
class CVXBinaryEncoder final : public CVXEncBase {
private:
    void EncodeInto(Input bytes, Sink& sink) override;
    void DecodeInto(Input text, Sink& sink) override;
};

} // namespace vorn
