// The frame of a command-line driver: "--repeat N" first, errors in words, and the best time printed last.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn::test {

class Driver {
public:
    // Runs `body` and returns the exit code; an exception from it is printed and gives 1.
    static int Main(int argc, char** argv, const std::function<void(Driver&)>& body);

    // The arguments after the program's name and "--repeat N".
    const std::vector<std::string>& Arguments() const { return m_arguments; }

    // Does the in-memory work once, or N times against the clock.
    void Time(const std::function<void()>& work);

private:
    std::vector<std::string> m_arguments;
    std::optional<int> m_repeat;
    std::optional<double> m_bestSeconds;
};

} // namespace vorn::test
