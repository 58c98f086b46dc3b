// Quoted-printable (RFC 2045, section 6.7), escaping also the characters that not every mail gateway passes.
#pragma once

#include "common/settings/encoders/encoder.h"

#include <string>

namespace vorn {

// Line starts that mail transport would alter unless they are escaped.
struct LineStartProtection {
    bool from = false;
    bool dot = false;
};

// Without a final break, the last line ends in a soft one. Decode stops at a control character or one beyond ASCII.
class CVXQPEncoder final : public CVXEncBase {
public:
    explicit CVXQPEncoder(const LineLayout& layout = {.finalBreak = true}, const LineStartProtection& protection = {})
        : m_layout(layout), m_protection(protection)
    {}

private:
    void EncodeInto(Input bytes, Sink& sink) override;
    void DecodeInto(Input text, Sink& sink) override;

    void EncodeLine(Input bytes, bool hardBreak, Sink& sink) const;
    void ProtectLineStart(std::string& line) const;
    void EmitLine(std::string& line, std::size_t longest, Sink& sink) const;
    std::size_t SoftBreakPosition(std::string_view line) const;

    LineLayout m_layout;
    LineStartProtection m_protection;
};

} // namespace vorn
