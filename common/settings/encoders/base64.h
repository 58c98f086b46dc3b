// Base64 (RFC 4648, section 4) with line breaks.
#pragma once

#include "common/settings/encoders/encoder.h"

namespace vorn {

// Line breaks not counted.
constexpr std::int64_t Base64EncodedSize(std::int64_t bytes)
{
    return 4 * ((bytes + 2) / 3);
}

// An upper bound.
constexpr std::int64_t Base64DecodedSize(std::int64_t characters)
{
    return 3 * ((characters + 3) / 4);
}

// Decode writes nothing unless the room is at least Base64DecodedSize. It skips white space, and stops at "=" or at
// an invalid character.
class CVXBase64Encoder final : public CVXEncBase {
public:
    explicit CVXBase64Encoder(const LineLayout& layout = {}) : m_layout(layout) {}

    // Whether the text decoded since the last reset had no invalid character, and no character that began a byte
    // without ending it.
    bool IsWellFormed() const;

    void Reset() override { m_state = {}; }

private:
    enum class Stop {
        None,
        Padding,
        InvalidCharacter,
    };

    struct State {
        int lineUsed = 0;
        unsigned bits = 0; // The low bitCount bits are decoded but not yet written.
        int bitCount = 0;
        Stop stop = Stop::None;
    };

    void EncodeInto(Input bytes, Sink& sink) override;
    void DecodeInto(Input text, Sink& sink) override;
    void EndLine(Sink& sink);
    void PutDigit(int digit, Sink& sink);

    LineLayout m_layout;
    State m_state;
};

} // namespace vorn
