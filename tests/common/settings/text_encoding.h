// The text encoders as functions from string to string, through their own buffers.
#pragma once

#include "common/settings/encoders/base64.h"
#include "common/settings/encoders/hexadecimal.h"
#include "common/settings/encoders/quoted_printable.h"

namespace vorn::test {

inline std::string TakeOutput(CVXEncBase& encoder, int size)
{
    std::string output(size, '\0');
    return encoder.GetOutput(output.data(), size) == size ? output : "(no output)";
}

inline std::string Encoded(CVXEncBase&& encoder, std::string_view bytes)
{
    return TakeOutput(encoder, encoder.Encode(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0));
}

inline std::string Decoded(CVXEncBase&& encoder, std::string_view text)
{
    return TakeOutput(encoder, encoder.Decode(text.data(), static_cast<int>(text.size()), nullptr, 0));
}

} // namespace vorn::test
