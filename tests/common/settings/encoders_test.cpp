/*
 * Checks the Base64, hexadecimal and quoted-printable encoders in both directions, against
 * Python's modules and against tables of edge cases. Encoded and Decoded run a whole conversion on
 * a given encoder. Where a test calls an encoder directly with a null buffer, the result stays
 * inside the encoder until it is fetched by its size.
 */
#include "tests/common/settings/text_encoding.h"
#include "tests/support/checkers.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <random>

namespace vorn::test {
namespace {

// Input and output follow the direction of the test: bytes to text when encoding, text to bytes
// when decoding.
struct Conversion {
    std::string input;
    std::string output;
};

std::string Letters(int count, char letter = 'a')
{
    return std::string(count, letter);
}

// Many times the step by which an encoder's own buffer grows.
std::string Noise()
{
    // A fixed seed, so every run converts the same bytes and a failure can be repeated.
    std::mt19937 random(1);
    std::string bytes(20'000, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// The result of a Python expression in "data".
std::string Python(const std::string& expression, const std::string& data)
{
    const Scratch scratch;
    WriteText(scratch / "in", data);
    // The data passes through files opened in binary mode, so zeros and line breaks arrive
    // unchanged. The expression ends up between single quotes and therefore must not contain one.
    const std::string program = "'import base64, quopri, sys; data = open(sys.argv[1], \"rb\").read(); "
                                "open(sys.argv[2], \"wb\").write(" +
                                expression + ")'";
    RunTool({kPython, "-c", program, scratch / "in", scratch / "out"});
    return ReadText(scratch / "out");
}

TEST(TextEncoders, AgreeWithPythonBothWays)
{
    std::string bytes = Noise();
    EXPECT_EQ(Python("base64.b64decode(data)", Encoded(CVXBase64Encoder(), bytes)), bytes);
    // Python breaks its Base64 into lines, so this also shows that the decoder skips line breaks.
    EXPECT_EQ(Decoded(CVXBase64Encoder(), Python("base64.encodebytes(data)", bytes)), bytes);
    // Python's b16decode takes upper-case digits only, while hex() below writes lower-case ones.
    // Together they fix the case that is written and show that both are read.
    EXPECT_EQ(Python("base64.b16decode(data)", Encoded(CVXBinaryEncoder(), bytes)), bytes);
    EXPECT_EQ(Decoded(CVXBinaryEncoder(), Python("data.hex().encode()", bytes)), bytes);

    // Quoted-printable carries lines of text.
    std::erase(bytes, '\r');
    // The added x keeps the text from ending in a blank or a line break. The encoder then closes
    // the last line itself, hence the "\n".
    EXPECT_EQ(Python("quopri.decodestring(data)", Encoded(CVXQPEncoder(), bytes + "x")), bytes + "x\n");
    EXPECT_EQ(Decoded(CVXQPEncoder(), Python("quopri.encodestring(data)", bytes)), bytes);
}

TEST(TextEncoders, KeepWithinTheCallersRoom)
{
    // The dots show which places a call has written.
    std::string output = "........";
    CVXBase64Encoder base64;
    EXPECT_EQ(base64.GetOutput(output.data(), 8), -1);
    EXPECT_EQ(base64.Decode("Zm9vYmE=", 8, output.data(), 5), 0);
    // The full text has 8 characters. Base64 fills the room of 7 and stops in the middle of a
    // group; the last dot stays.
    EXPECT_EQ(base64.Encode("foobar", 6, output.data(), 7), 7);
    EXPECT_EQ(output, "Zm9vYmF.");
    // Three bytes need 6 digits. Hexadecimal writes whole pairs only, so with room for 5 it stops
    // at 4 and the old Y remains.
    EXPECT_EQ(CVXBinaryEncoder().Encode("\x0A\xFF\x01", 3, output.data(), 5), 4);
    EXPECT_EQ(output, "0AFFYmF.");

    EXPECT_EQ(base64.Encode("foobar", 6, nullptr, 0), 8);
    // Too little room is refused without losing the result, so the next call can still fetch it.
    EXPECT_EQ(base64.GetOutput(output.data(), 7), -1);
    EXPECT_EQ(base64.GetOutput(output.data(), 8), 8);
    EXPECT_EQ(output, "Zm9vYmFy");
}

TEST(Base64, PadsAndBreaksLines)
{
    // A line of 72 characters carries 54 bytes. The break follows as soon as the line is full,
    // even when nothing comes after it.
    const std::string fullLine = Letters(72, 'A');
    const Conversion kDefaults[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {Letters(54, '\0'), fullLine + "\n"},
        {Letters(55, '\0'), fullLine + "\nAA=="},
    };
    for (const auto& [bytes, text] : kDefaults)
        EXPECT_EQ(Encoded(CVXBase64Encoder(), bytes), text);

    const LineLayout mail{.carriageReturn = true, .finalBreak = true};
    EXPECT_EQ(Encoded(CVXBase64Encoder(mail), Letters(55, '\0')), fullLine + "\r\nAA==\r\n");
    // 53 bytes fill the line exactly, with one padding character. The final break is not added on
    // top of the line's own.
    EXPECT_EQ(Encoded(CVXBase64Encoder(mail), Letters(53, '\0')), Letters(71, 'A') + "=\r\n");
}

TEST(Base64, DecodesUpToWhatIsNotBase64)
{
    // Blanks are skipped, and padding ends the data, so the second "Zm9v" is ignored. Padding may
    // be missing, but a lone last character has only 6 bits and makes no byte. Whatever was
    // complete before a foreign character is kept.
    const struct {
        std::string text;
        std::string bytes;
        bool wellFormed;
    } kCases[] = {
        {" Zm\t9v\r\nYg==Zm9v", "foob", true},
        {"Zm8", "fo", true},
        {"Zm9v*Zm9v", "foo", false},
        {"Zm9vY", "foo", false},
        {"Zm\xE9v", "f", false},
    };
    for (const auto& [text, bytes, wellFormed] : kCases) {
        CVXBase64Encoder base64;
        const int size = base64.Decode(text.data(), static_cast<int>(text.size()), nullptr, 0);
        EXPECT_EQ(base64.IsWellFormed(), wellFormed) << text;
        EXPECT_EQ(TakeOutput(base64, size), bytes);
    }
}

TEST(Hexadecimal, MakesALastByteOfWhatIsNoPair)
{
    // A single digit becomes the high half of a byte, so C gives C0. A foreign character ends the
    // text: of "AB1x22" only AB and 10 remain.
    const Conversion kCases[] = {{"0aFf", "\x0A\xFF"}, {"ABC", "\xAB\xC0"}, {"AB1x22", "\xAB\x10"}, {"x1", "\xF0"}};
    for (const auto& [text, bytes] : kCases)
        EXPECT_EQ(Decoded(CVXBinaryEncoder(), text), bytes) << text;
}

TEST(QuotedPrintable, EscapesAndFolds)
{
    // Lines hold up to 71 characters plus the "=" of a soft break. An escape is not split: after
    // 69 letters "=3D" would reach 72, so it moves to the next line. Where there is a blank, the
    // line breaks behind it. A blank before a line break is written as =20.
    const Conversion kCases[] = {
        {"a=b@\t%?_", "a=3Db=40=09%?_\n"},
        {"end \r\n\nFrom .", "end=20\n\nFrom .\n"},
        {Letters(71) + "\n", Letters(71) + "\n"},
        {Letters(72) + "\n", Letters(71) + "=\na\n"},
        {Letters(100), Letters(71) + "=\n" + Letters(29) + "\n"},
        {Letters(69) + "=b", Letters(69) + "=\n=3Db\n"},
        {Letters(70) + "=", Letters(70) + "=\n=3D\n"},
        {"two " + Letters(70), "two =\n" + Letters(70) + "\n"},
    };
    for (const auto& [bytes, text] : kCases)
        EXPECT_EQ(Encoded(CVXQPEncoder(), bytes), text);

    // With the options on, the F of a leading "From" and a lone dot are escaped. The blank at the
    // very end of the input is guarded by a soft break.
    EXPECT_EQ(Encoded(CVXQPEncoder({.carriageReturn = true}, {.from = true, .dot = true}), "From me\n.\nend "),
              "=46rom me\r\n=2E\r\nend =\r\n");
}

TEST(QuotedPrintable, DecodesLeniently)
{
    // Blanks at the end of a line are dropped, also those between "=" and its line break.
    // Lower-case, cut and invalid escapes stay as they are. Decoding ends at a control character,
    // and after a byte beyond ASCII.
    const Conversion kCases[] = {
        {"a \t\r\nb  c ", "a\nb  c"}, {"a = \t\r\nb", "a b"}, {"=3d=4=G1=", "=3d=4=G1="}, {"a \x01z", "a "},
        {"a\xE9z", "a\xE9"},
    };
    for (const auto& [text, bytes] : kCases)
        EXPECT_EQ(Decoded(CVXQPEncoder(), text), bytes);
}

#ifdef _WIN32
TEST(TextEncoders, TakeWideTextAsUtf8)
{
    CVXBinaryEncoder hexadecimal;
    // A length of -1 means up to the terminator, which is not encoded itself. The euro sign
    // becomes three bytes in UTF-8, E2 82 AC.
    EXPECT_EQ(TakeOutput(hexadecimal, hexadecimal.EncodeWide(L"a\u20AC", -1, nullptr, 0)), "61E282AC");
}
#endif

} // namespace
} // namespace vorn::test
