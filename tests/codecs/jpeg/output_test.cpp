#include "codecs/jpeg/core/failure.h"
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

} // namespace
} // namespace vorn::jpeg
