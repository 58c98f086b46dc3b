#include "common/settings/encoders/base64.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kWhiteSpace = "\t\n\f\r ";
constexpr char kPadding = '=';

constexpr int kBitsPerDigit = 6;
constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupDigits = 4;

} // namespace

bool CVXBase64Encoder::IsWellFormed() const
{
    return m_state.stop != Stop::InvalidCharacter && m_state.bitCount != kBitsPerDigit;
}

void CVXBase64Encoder::EncodeInto(Input bytes, Sink& sink)
{
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), kGroupBytes);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < kGroupBytes; ++i)
            group = group << 8 | (i < count ? bytes[i] : 0);
        bytes = bytes.subspan(count);

        for (std::size_t i = 0; i < kGroupDigits; ++i) {
            const std::size_t digit = (group >> kBitsPerDigit * (kGroupDigits - 1 - i)) % kAlphabet.size();
            sink.Put(i <= count ? kAlphabet[digit] : kPadding);
        }
        m_state.lineUsed += kGroupDigits;

        // A padded group ends the text: there, one break serves for both reasons.
        const bool takesFinalBreak = count < kGroupBytes && m_layout.finalBreak;
        if (m_state.lineUsed >= m_layout.length && !takesFinalBreak)
            EndLine(sink);
    }
    if (m_layout.finalBreak)
        EndLine(sink);
}

void CVXBase64Encoder::EndLine(Sink& sink)
{
    sink.PutLineBreak(m_layout);
    m_state.lineUsed = 0;
}

void CVXBase64Encoder::DecodeInto(Input text, Sink& sink)
{
    if (!sink.MakeRoom(static_cast<int>(Base64DecodedSize(std::ssize(text)))))
        return;
    for (const std::uint8_t byte : text) {
        const auto character = static_cast<char>(byte);
        if (m_state.stop != Stop::None)
            break;
        if (const std::size_t digit = kAlphabet.find(character); digit != std::string_view::npos)
            PutDigit(static_cast<int>(digit), sink);
        else if (kWhiteSpace.find(character) == std::string_view::npos)
            m_state.stop = character == kPadding ? Stop::Padding : Stop::InvalidCharacter;
    }
}

void CVXBase64Encoder::PutDigit(int digit, Sink& sink)
{
    m_state.bits = m_state.bits << kBitsPerDigit | digit;
    m_state.bitCount += kBitsPerDigit;
    if (m_state.bitCount >= 8) {
        m_state.bitCount -= 8;
        sink.Put(static_cast<std::uint8_t>(m_state.bits >> m_state.bitCount));
    }
}

} // namespace vorn
