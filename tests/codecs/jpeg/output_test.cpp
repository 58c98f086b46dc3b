#include "codecs/jpeg/core/failure.h"
#include "codecs/jpeg/io/bit_writer.h"
#include "codecs/jpeg/io/output.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn::jpeg {
namespace {

// A write procedure over a string that hands out windows of three bytes, so that every write crosses one, and
// records the end notification.
struct SmallWindows {
    std::string stream = std::string(16, '.');
    int finishes = 0;
    int finishResult = kOk;

    JpegOutput Output()
    {
        JpegOutput output;
        output.writeCallback = [this](WriteOperation operation, std::size_t complete, std::uint64_t position,
                                      std::span<std::uint8_t>& window) -> int {
            if (operation == WriteOperation::Finish) {
                ++finishes;
                EXPECT_TRUE(window.empty());
                EXPECT_EQ(position, kContinue);
                return finishResult;
            }
            std::uint64_t start = position;
            if (position == kContinue)
                start = window.empty() ? 0 : static_cast<std::uint64_t>(window.data() - Bytes()) + complete;
            window = std::span(Bytes() + start, std::min<std::size_t>(3, stream.size() - start));
            return kOk;
        };
        return output;
    }

    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(stream.data()); }
};

void Put(JpegOutput& output, std::string_view text)
{
    JpegPutBytes(output, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A seek moves back over bytes already handed over and forward over bytes kept, in either case across windows.
TEST(JpegOutput, SeekRewritesEarlierBytesAndComesBackToTheEnd)
{
    SmallWindows target;
    JpegOutput output = target.Output();
    Put(output, "ABCDEFGH");
    JpegOutputSeek(output, -6);
    EXPECT_EQ(JpegOutputPosition(output), 2u);
    Put(output, "xy");
    JpegOutputSeek(output, 4);
    Put(output, "Z");
    JpegOutputRefill(output);
    EXPECT_EQ(target.stream.substr(0, 10), "ABxyEFGHZ.");
    EXPECT_EQ(target.finishes, 0);
}

// The end notification carries no window, and what the procedure answers reaches the encoder.
TEST(JpegOutput, FinishNotifiesTheProcedureAndPassesOnItsFailure)
{
    SmallWindows target;
    JpegOutput output = target.Output();
    Put(output, "AB");
    JpegOutputFinish(output);
    EXPECT_EQ(target.finishes, 1);
    target.finishResult = kOutputFull;
    EXPECT_EQ(Guarded([&] { JpegOutputFinish(output); }), kOutputFull);
    EXPECT_EQ(target.finishes, 2);
}

struct PutValue {
    std::uint32_t value;
    unsigned length;
};

struct BitCase {
    const char* name;
    std::vector<PutValue> before; // dropped by JpegBitWriterStart where `restart` is set
    bool restart;
    std::vector<PutValue> after;
    std::string stream;
};

// The flush pads with 1-bits (T.81, F.1.2.3) and stuffs a zero after every 0xFF; a writer started afresh has nothing
// pending from an earlier segment.
TEST(JpegBitWriter, PadsStuffsAndStartsEmpty)
{
    const BitCase kCases[] = {
        {"three bits padded", {}, false, {{0b101, 3}}, "\xBF"},
        {"each 0xFF stuffed", {}, false, {{0xFF00, 16}, {0xFF12, 16}}, std::string("\xFF\0\0\xFF\0\x12", 6)},
        {"bits across puts", {{0b1, 1}}, false, {{0x7F, 7}, {0x80, 8}}, std::string("\xFF\0\x80", 3)},
        {"a start drops what is pending", {{0b101, 3}}, true, {{0x12, 8}}, "\x12"},
    };
    for (const BitCase& test : kCases) {
        SmallWindows target;
        JpegOutput output = target.Output();
        JpegBitWriter writer;
        for (const PutValue& put : test.before)
            JpegPutBits(writer, output, put.value, put.length);
        if (test.restart)
            JpegBitWriterStart(writer);
        for (const PutValue& put : test.after)
            JpegPutBits(writer, output, put.value, put.length);
        JpegFlushBits(writer, output);
        JpegOutputRefill(output);
        EXPECT_EQ(target.stream.substr(0, test.stream.size() + 1), test.stream + ".") << test.name;
    }
}

} // namespace
} // namespace vorn::jpeg
