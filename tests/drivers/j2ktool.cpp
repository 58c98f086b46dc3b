// j2ktool [--repeat N] IN.pnm OUT.j2k [RATIO]: codes a picture as JPEG 2000, without loss unless a ratio is given.
#include "tests/codecs/jpeg2000/frame.h"
#include "tests/support/driver.h"

#include <stdexcept>

using namespace vorn;

int main(int argc, char** argv)
{
    return test::Driver::Main(argc, argv, [](test::Driver& driver) {
        const std::vector<std::string>& arguments = driver.Arguments();
        if (arguments.size() != 2 && arguments.size() != 3)
            throw std::runtime_error("usage: j2ktool [--repeat N] IN.pnm OUT.j2k [RATIO]");
        const bool lossy = arguments.size() == 3;
        const double ratio = lossy ? std::atof(arguments[2].c_str()) : j2k::kLossless;
        // atof gives 0 for text that is not a number, which is refused here. Written as a
        // negation, the test refuses NaN as well.
        if (lossy && !(ratio >= 1))
            throw std::runtime_error("the ratio has to be a number of 1 or more");

        // The picture is read and the frame built before the clock starts. Each timed run replaces
        // the stream, and the last one is written.
        const j2k::Frame frame(test::ReadPnm(arguments[0]), ratio);
        test::Bytes stream;
        driver.Time([&] { stream = frame.Compress(); });
        test::WriteBytes(arguments[1], stream);
    });
}
