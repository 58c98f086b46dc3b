// Runs the independent programs that judge our output. They are programs of the host, also for a test under Wine.
#pragma once

#include "tests/support/image.h"

#include <concepts>

namespace vorn::test {

// Debian's Python modules belong to Debian's own interpreter.
inline constexpr char kPython[] = "/usr/bin/python3";

// A camera's photograph and 1080p footage, from the package forensics-samples-files.
inline constexpr char kPhotograph[] = "/usr/share/forensics-samples/original-files/pic1/IMG_1054.JPG";
inline constexpr char kFootage[] = "/usr/share/forensics-samples/original-files/movie1/VID_20191220_170832.mp4";

// A piece of a shell command: text stands as it is, so it may hold several words; a path becomes one quoted word.
struct Words {
    Words(const char* words) : text(words) {}
    Words(std::string words) : text(std::move(words)) {}
    Words(std::integral auto number) : text(std::to_string(number)) {}
    Words(const Path& path);

    std::string text;
};

struct Outcome {
    int status;
    std::string output; // standard output and standard error
};

// Runs the command and tells how it ended. Throws when the program is not installed.
Outcome TryTool(const std::vector<Words>& command);

// Runs a command that has to succeed, and returns what it printed. Throws with that text when it fails.
std::string RunTool(const std::vector<Words>& command);

// kPhotograph at the given size and depth.
Image Photograph(int width, int height, int channels, int bits = 8);

} // namespace vorn::test
