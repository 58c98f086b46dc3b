/*
 * Wraps a driver's body in argument parsing, timing and error reporting. Main strips a leading
 * --repeat pair and calls the body, which passes its work to Time; the count decides both how
 * often the work runs and whether a time is printed.
 */
#include "tests/support/driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vorn::test {

int Driver::Main(int argc, char** argv, const std::function<void(Driver&)>& body)
{
    try {
        Driver driver;
        std::vector<std::string>& arguments = driver.m_arguments = {argv + 1, argv + argc};
        if (arguments.size() >= 2 && arguments[0] == "--repeat") {
            // Zero and negative counts become 1; text that is no number makes stoi throw, which
            // gives exit code 1.
            driver.m_repeat = std::max(std::stoi(arguments[1]), 1);
            arguments.erase(arguments.begin(), arguments.begin() + 2);
        }
        body(driver);
        if (driver.m_repeat && driver.m_bestSeconds)
            std::printf("%.6f\n", *driver.m_bestSeconds);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

void Driver::Time(const std::function<void()>& work)
{
    for (int run = 0; run < m_repeat.value_or(1); ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The minimum spans all calls to Time, not just the runs of this one.
        m_bestSeconds = std::min(seconds, m_bestSeconds.value_or(seconds));
    }
}

} // namespace vorn::test
