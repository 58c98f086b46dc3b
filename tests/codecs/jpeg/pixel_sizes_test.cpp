// The small pixel sizes that a caller may ask the decoder for: 4-bit pixels two to a byte, 5-5-5 words and dithered
// palette indices, each reduced from what another decoder makes of the stream.
#include "codecs/jpeg/decoder/decoder.h"
#include "tests/codecs/jpeg/peers.h"

#include <gmock/gmock.h>

#include <functional>

namespace vorn::jpeg {
namespace {

using namespace test;

constexpr int kDither[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {248, 124, 220, 92, 240, 116, 212, 84},
};

// The transforms of two decoders may round a sample apart by this much.
constexpr int kRounding = 2;

struct PixelSize {
    const char* what;
    int code;
    int bitsPerPixel;
    // Channel k (red, green, blue) of pixel x of a row, and that channel as the rule makes it of an 8-bit value.
    std::function<int(const std::uint8_t* row, int x, int k)> field;
    std::function<int(int value, int x, int y)> reduce;
};

int Nibble(const std::uint8_t* row, int x)
{
    return row[x / 2] >> (x % 2 * 4) & 0x0F;
}

const PixelSize kFourBits{"4-bit", 10, 4, [](const std::uint8_t* row, int x, int k) { return Nibble(row, x) >> k & 1; },
                          [](int value, int x, int y) { return value > kDither[y % 8][x % 8] ? 1 : 0; }};
const PixelSize kWords{
    "5-5-5", 2, 16,
    [](const std::uint8_t* row, int x, int k) { return (row[2 * x] | row[2 * x + 1] << 8) >> (10 - 5 * k) & 31; },
    [](int value, int, int) { return value >> 3; }};
const PixelSize kPalette{
    "palette", 1, 8,
    [](const std::uint8_t* row, int x, int k) { return k == 0   ? row[x] >> 5
                                                       : k == 1 ? row[x] >> 2 & 7
                                                                : row[x] & 3; },
    [](int value, int x, int y) { return std::clamp(value + (kDither[y % 8][x % 8] >> 3) - 16, 0, 255) >> 5; }};

JpegBitmap DecodeAs(const Bytes& stream, int width, int height, const PixelSize& size)
{
    const std::unique_ptr<JpegState> state = JpegStateAlloc();
    JpegStateResetDefault(*state);
    state->dialect = kDialectJpeg;
    state->outputFormat = size.code;
    JpegAttachMemorySource(*state, stream);
    JpegBitmap bitmap(width, -height, size.bitsPerPixel);
    EXPECT_EQ(JpegDecodeBegin(*state), kOk);
    EXPECT_EQ(JpegDecodeImage(*state, bitmap.Rows()), kOk);
    return bitmap;
}

TEST(JpegPixelSizes, SmallPixelsAreTheOtherDecodersPixelsReducedByTheirRule)
{
    const Image grey = Photograph(75, 41, 1);
    const Image deep = Photograph(75, 41, 1, 12);
    const Image colour = Photograph(75, 41, 3);
    // The palette's blue has two bits where red and green have three.
    const auto paletteBlue = [](int value, int x, int y) { return kPalette.reduce(value, x, y) >> 1; };
    const auto djpeg = [](const Bytes& stream) { return DecodeWithDjpeg(stream); };
    // Twelve bits are shown by their top eight, rounded.
    const auto dcmtk = [&](const Bytes& stream) {
        Image eight = DecodeWithDcmtk(stream, deep);
        for (std::uint16_t& sample : eight.samples)
            sample = static_cast<std::uint16_t>(std::min((sample + 8) / 16, 255));
        return eight;
    };
    const struct {
        const char* what;
        Bytes stream;
        const PixelSize& size;
        std::function<Image(const Bytes&)> peer;
    } kCases[] = {
        {"grey", EncodeWithCjpeg(grey, "-grayscale"), kFourBits, djpeg},
        {"12-bit grey", EncodeWithDcmtk(deep, "+ee"), kFourBits, dcmtk},
        {"4:2:0", EncodeWithCjpeg(colour, "-sample 2x2"), kFourBits, djpeg},
        {"4:4:4", EncodeWithCjpeg(colour, "-sample 1x1"), kFourBits, djpeg},
        {"1x2", EncodeWithCjpeg(colour, "-sample 1x2"), kWords, djpeg},
        {"grey", EncodeWithCjpeg(grey, "-grayscale"), kWords, djpeg},
        {"4:2:2", EncodeWithCjpeg(colour, "-sample 2x1"), kPalette, djpeg},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(testing::Message() << row.what << ", " << row.size.what);
        const Image expected = row.peer(row.stream);
        const JpegBitmap bitmap = DecodeAs(row.stream, 75, 41, row.size);
        const std::vector<const std::uint8_t*> rows = bitmap.Rows();
        int decided = 0;
        for (int y = 0; y < 41; ++y) {
            for (int x = 0; x < 75; ++x) {
                for (int k = 0; k < 3; ++k) {
                    const int value = expected.At(x, y, expected.channels == 1 ? 0 : k);
                    const auto reduce = &row.size == &kPalette && k == 2 ? paletteBlue : row.size.reduce;
                    const int low = reduce(std::max(value - kRounding, 0), x, y);
                    const int high = reduce(std::min(value + kRounding, 255), x, y);
                    const int field = row.size.field(rows[y], x, k);
                    ASSERT_TRUE(field >= low && field <= high) << x << "," << y << " channel " << k;
                    decided += low == high;
                }
                // The fourth bit of a 4-bit pixel says that any of the others is set, so grey is 0 or 15.
                if (row.size.code == 10) {
                    ASSERT_EQ((Nibble(rows[y], x) & 8) != 0, (Nibble(rows[y], x) & 7) != 0) << x << "," << y;
                }
            }
        }
        EXPECT_GT(decided, 75 * 41 * 3 / 3); // the rounding did not leave most pixels open
    }
}

} // namespace
} // namespace vorn::jpeg
