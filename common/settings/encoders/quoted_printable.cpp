#include "common/settings/encoders/quoted_printable.h"

#include "common/settings/encoders/hexadecimal.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {

using Text = std::span<const std::uint8_t>;

constexpr char kEscape = '=';
constexpr std::size_t kEscapeLength = 3;
constexpr std::size_t kMaxHeldBlanks = 100;

bool IsLiteral(std::uint8_t byte)
{
    return byte == ' ' || (byte >= '%' && byte <= '?' && byte != kEscape) || (byte >= 'A' && byte <= 'Z') ||
           byte == '_' || (byte >= 'a' && byte <= 'z');
}

bool IsBlank(std::uint8_t byte)
{
    return byte == ' ' || byte == '\t';
}

bool IsPrintable(std::uint8_t byte)
{
    return byte >= '!' && byte <= '~';
}

bool IsUpperHexDigit(std::uint8_t byte)
{
    return HexDigitValue(byte) >= 0 && byte < 'a';
}

std::string Escaped(std::uint8_t byte)
{
    return kEscape + HexDigits(byte);
}

// The text after "=" is a soft break when only blanks precede its line end. Gives that length, or 0.
std::size_t SoftBreakLength(Text text)
{
    auto next = std::ranges::find_if_not(text, IsBlank);
    if (next != text.end() && *next == '\r')
        ++next;
    return next != text.end() && *next == '\n' ? next - text.begin() + 1 : 0;
}

// Consumes what belongs to the "=" before the text, and gives the bytes that it stands for.
std::string TakeEscape(Text& text)
{
    if (text.size() >= 2 && IsUpperHexDigit(text[0]) && IsUpperHexDigit(text[1])) {
        const int byte = HexDigitValue(text[0]) << 4 | HexDigitValue(text[1]);
        text = text.subspan(2);
        return {static_cast<char>(byte)};
    }
    const std::size_t softBreak = SoftBreakLength(text);
    text = text.subspan(softBreak);
    return softBreak != 0 ? std::string() : std::string{kEscape};
}

} // namespace

void CVXQPEncoder::EncodeInto(Input bytes, Sink& sink)
{
    while (!bytes.empty()) {
        const auto lineFeed = std::ranges::find(bytes, '\n');
        const Input line(bytes.begin(), lineFeed);
        if (lineFeed == bytes.end()) {
            if (std::ranges::count(line, '\r') < std::ssize(line))
                EncodeLine(line, m_layout.finalBreak, sink);
            return;
        }
        EncodeLine(line, true, sink);
        bytes = bytes.subspan(line.size() + 1);
    }
}

void CVXQPEncoder::EncodeLine(Input bytes, bool hardBreak, Sink& sink) const
{
    const auto length = static_cast<std::size_t>(m_layout.length);
    std::string line;
    for (const std::uint8_t byte : bytes) {
        if (IsLiteral(byte))
            line += static_cast<char>(byte);
        else if (byte != '\r')
            line += Escaped(byte);
        if (line.size() > length)
            EmitLine(line, length, sink);
    }

    // A decoder drops blanks before a line end.
    if (hardBreak && line.ends_with(' '))
        line.replace(line.size() - 1, 1, Escaped(' '));
    EmitLine(line, length - 1, sink);
    sink.Put(line);
    if (!hardBreak)
        sink.Put(kEscape);
    sink.PutLineBreak(m_layout);
}

void CVXQPEncoder::ProtectLineStart(std::string& line) const
{
    if ((m_protection.from && line.starts_with("From ")) || (m_protection.dot && line.starts_with('.')))
        line.replace(0, 1, Escaped(line[0]));
}

// Emits the line's head, with soft breaks, until what remains is no longer than the given length; the rest moves to
// the front.
void CVXQPEncoder::EmitLine(std::string& line, std::size_t longest, Sink& sink) const
{
    for (ProtectLineStart(line); line.size() > longest; ProtectLineStart(line)) {
        const std::size_t position = SoftBreakPosition(line);
        sink.Put(std::string_view(line).substr(0, position));
        sink.Put(kEscape);
        sink.PutLineBreak(m_layout);
        line.erase(0, position);
    }
}

// After the last space that leaves room for the "=", else as late as cuts no escape in two.
std::size_t CVXQPEncoder::SoftBreakPosition(std::string_view line) const
{
    const std::string_view head = line.substr(0, m_layout.length - 1);
    if (const std::size_t space = head.rfind(' '); space != std::string_view::npos)
        return space + 1;
    const std::size_t cutEscape = head.find(kEscape, head.size() - (kEscapeLength - 1));
    return std::min(cutEscape, head.size());
}

void CVXQPEncoder::DecodeInto(Input text, Sink& sink)
{
    // Blanks count only when more follows on their line.
    std::string heldBlanks;
    while (!text.empty()) {
        const std::uint8_t byte = text.front();
        text = text.subspan(1);
        if (IsBlank(byte)) {
            if (heldBlanks.size() < kMaxHeldBlanks)
                heldBlanks += static_cast<char>(byte);
        } else if (byte == '\n') {
            heldBlanks.clear();
            sink.PutLineBreak(m_layout);
        } else if (byte != '\r') {
            sink.Put(std::exchange(heldBlanks, {}));
            if (byte == kEscape)
                sink.Put(TakeEscape(text));
            else if (IsPrintable(byte) || byte >= 0x80)
                sink.Put(byte);
            if (!IsPrintable(byte))
                return;
        }
    }
}

} // namespace vorn
